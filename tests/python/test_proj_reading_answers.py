"""Every answer a PROJ string gives when it is read, kept as it stands: the PROJ string of every geographic
and projected code and forms of it around the usual values (each number with text after it, an exponent, an
overflow, inf and nan, fifteen and sixteen whole digits, a sign, a point first or last, degrees and minutes,
a degree sign, blanks, an empty value, a second entry of the key, a key near a known one) are read, and each
read's to_proj4, WKT and code, or its refusal with its message, go into one digest per code. The digests
were made by the reader before its shortcuts for plain decimals (a value read once where it is read, no
range check of a plain angle, no second look at what the projection read): the shortcuts give every answer
the full reading gave.

    MERIDRA_PROJ_ANSWERS_WRITE=path python3 -m pytest tests/python/test_proj_reading_answers.py
writes the digests of the module imported instead of comparing them."""
import hashlib
import os
import re

from meridra import CRS

ANSWERS = os.path.join(os.path.dirname(__file__), "data", "proj_reading_answers.txt")
CODES = range(2000, 33000)
NUMBER = re.compile(r"\+(\w+)=(-?[0-9.]+)(?= |$)")


def forms(text):
    """The text and its forms around the values it holds, each named."""
    out = [("as written", text)]
    numbers = list(NUMBER.finditer(text))
    for m in numbers[:3]:
        key, value = m.group(1), m.group(2)
        unsigned = value.lstrip("-")
        whole, _, fraction = unsigned.partition(".")

        def with_value(v, m=m, key=key):
            return text[:m.start()] + f"+{key}={v}" + text[m.end():]

        for name, v in (("trailing", value + "x"), ("exponent", value + "e0"), ("overflow", "1e999"),
                        ("inf", "inf"), ("nan", "-nan"), ("15 digits", "123456789012345." + fraction),
                        ("16 digits", "-1234567890123456"), ("14 digits", "99999999999999.9"),
                        ("plus", "+" + unsigned), ("point last", whole + "."), ("point first", "." + (fraction or "5")),
                        ("two points", value + ".5"), ("dms", f"{whole or 0}d30'15.5\"N"), ("degree sign", value + "°"),
                        ("minutes", value + "'"), ("empty", ""), ("radians", value + "r"),
                        ("long", value + "1" * 70)):
            out.append((f"{key} {name}", with_value(v)))
        out.append((f"{key} twice", text + f" +{key}=1"))
        out.append((f"{key} blank before", text[:m.start()] + f"+{key}= {value}" + text[m.end():]))
        out.append((f"{key} renamed", text[:m.start()] + f"+{key}_1={value}" + text[m.end():]))
    return out


def refusal_or(make):
    try:
        return make()
    except Exception as e:  # noqa: BLE001 -- the refusal's kind and words are the answer
        return f"{type(e).__name__}: {e}"


def answer(text):
    crs = refusal_or(lambda: CRS(text))
    if isinstance(crs, str):
        return crs
    return "\n".join((refusal_or(crs.to_proj4), refusal_or(crs.to_wkt), str(crs.to_epsg())))


def digests():
    out = {}
    for code in CODES:
        try:
            crs = CRS.from_epsg(code)
            if not (crs.is_projected or crs.is_geographic):
                continue
            text = crs.to_proj4()
        except Exception:  # noqa: BLE001 -- no such code, or no PROJ string for it
            continue
        digest = hashlib.sha1()
        for name, form in forms(text):
            digest.update(f"{name}\n{answer(form)}\n".encode())
        out[code] = digest.hexdigest()[:16]
    return out


def test_every_answer_of_a_proj_string_is_kept():
    found = digests()
    path = os.environ.get("MERIDRA_PROJ_ANSWERS_WRITE")
    if path:
        with open(path, "w") as f:
            f.writelines(f"{code} {d}\n" for code, d in sorted(found.items()))
        return
    with open(ANSWERS) as f:
        kept = dict(line.split() for line in f if line.strip())
    assert len(found) > 4000
    changed = [code for code, d in found.items() if kept.get(str(code)) != d]
    missing = [code for code in kept if int(code) not in found]
    assert not changed and not missing, (changed[:20], missing[:20])
