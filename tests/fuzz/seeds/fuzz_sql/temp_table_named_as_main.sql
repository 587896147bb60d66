CREATE TEMP TABLE t(x);
INSERT INTO main.t(id, a, b) VALUES (10, 'ten', 10.5);
UPDATE main.t SET a = 'TWO' WHERE id = 2;
DELETE FROM main.t WHERE id = 3;
