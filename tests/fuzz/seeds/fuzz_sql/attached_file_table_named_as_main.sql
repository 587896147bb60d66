ATTACH 'other.db' AS f;
CREATE TABLE f.t(id INTEGER PRIMARY KEY, a, b);
INSERT INTO f.t VALUES (1, 'x', 2);
UPDATE f.t SET a = 'y';
