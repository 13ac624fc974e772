#!/usr/bin/env python3
"""Merge the translation batches in tr/ into the two catalogue files and validate them.

Batches: tr/app_*.txt (catalogue texts, 16 languages) and tr/fam_*.txt (family link texts,
12 languages, optionally also sa/mai/kok/doi). Format:
  @@ <English text>
  <code> <translation>
Leading/trailing spaces of the English text are re-applied to each translation.
Key lists: keys_app.tsv and keys_family.tsv (English \t context), in output order.
To add keys: append rows to the .tsv and add a block to a batch file, then rerun.
The family texts that have all 16 languages also go into i18n.json, so rt() and t() agree.
Options: --check-only             validate, do not write
"""
import glob, json, re, sys, unicodedata, os

LANGS = ["hi", "mr", "bn", "te", "ta", "gu", "kn", "ml", "pa", "or", "as", "ne", "sa", "mai", "kok", "doi"]
FAM_LANGS = LANGS[:12]
SCRIPT = {  # language -> allowed letter ranges
    "deva": [(0x0900, 0x097F), (0xA8E0, 0xA8FF)],
    "beng": [(0x0980, 0x09FF)], "telu": [(0x0C00, 0x0C7F)], "taml": [(0x0B80, 0x0BFF)],
    "gujr": [(0x0A80, 0x0AFF)], "knda": [(0x0C80, 0x0CFF)], "mlym": [(0x0D00, 0x0D7F)],
    "guru": [(0x0A00, 0x0A7F)], "orya": [(0x0B00, 0x0B7F)],
}
LANG_SCRIPT = {"hi": "deva", "mr": "deva", "ne": "deva", "sa": "deva", "mai": "deva", "kok": "deva", "doi": "deva",
               "bn": "beng", "as": "beng", "te": "telu", "ta": "taml", "gu": "gujr", "kn": "knda", "ml": "mlym",
               "pa": "guru", "or": "orya"}
BRANDS = {"TALVOR"}
KEEP = set("₹★☆·—%…•✓✗♡“”➕🤝⚡▶°🛟0123456789")
HERE = os.path.dirname(os.path.abspath(__file__))


def read_keys(name):
    keys = []
    for line in open(os.path.join(HERE, name), encoding="utf-8"):
        line = line.rstrip("\n")
        if line:
            keys.append(line.split("\t")[0])
    if len(set(keys)) != len(keys):
        sys.exit(f"{name}: duplicate keys")
    return keys


def read_batches(pattern, keys):
    bystrip = {}
    for k in keys:
        bystrip.setdefault(k.strip(), []).append(k)
    out, errs, cur = {}, [], None
    for path in sorted(glob.glob(os.path.join(HERE, "tr", pattern))):
        for n, line in enumerate(open(path, encoding="utf-8"), 1):
            line = line.rstrip("\n")
            if not line.strip():
                continue
            where = f"{os.path.basename(path)}:{n}"
            if line.startswith("@@ "):
                raw = line[3:]
                if raw in keys:
                    cur = raw
                elif len(bystrip.get(raw.strip(), [])) == 1:
                    cur = bystrip[raw.strip()][0]
                else:
                    errs.append(f"{where}: unknown key {raw!r}")
                    cur = None
                    continue
                if cur in out:
                    errs.append(f"{where}: key given twice {cur!r}")
                out.setdefault(cur, {})
                continue
            if cur is None:
                errs.append(f"{where}: line outside a block")
                continue
            code, _, val = line.partition(" ")
            if code not in LANGS:
                errs.append(f"{where}: bad language {code!r}")
                continue
            if code in out[cur]:
                errs.append(f"{where}: {code} given twice for {cur!r}")
            lead = cur[: len(cur) - len(cur.lstrip())]
            trail = cur[len(cur.rstrip()):]
            out[cur][code] = lead + val.strip() + trail
    return out, errs


def in_script(ch, lang):
    o = ord(ch)
    return any(a <= o <= b for a, b in SCRIPT[LANG_SCRIPT[lang]])


def check_value(key, val, lang):
    problems = []
    if not val.strip():
        return ["empty"]
    if val == key and re.search(r"[A-Za-z]", key.replace("TALVOR", "")):
        problems.append("same as English")
    for word in re.findall(r"[A-Za-z]+", val):
        if word not in BRANDS:
            problems.append(f"Latin word {word!r}")
    for ch in val:
        cat = unicodedata.category(ch)
        if ch.isascii() or cat[0] in "PSZN" or ch in "\u200c\u200d\u0964\u0965":
            continue
        if cat[0] in "LM" and in_script(ch, lang):
            continue
        problems.append(f"char {ch!r} U+{ord(ch):04X} not in {LANG_SCRIPT[lang]}")
    if lang == "as" and "\u09b0" in val:
        problems.append("Assamese uses ৰ, not র")
    if lang == "bn" and ("\u09f0" in val or "\u09f1" in val):
        problems.append("Bengali with Assamese letters")
    if (len(key) - len(key.lstrip())) != (len(val) - len(val.lstrip())) or key[len(key.rstrip()):] != val[len(val.rstrip()):]:
        problems.append("leading/trailing spaces differ")
    for ch in set(key) & KEEP:
        if key.count(ch) > val.count(ch) and not (ch == "." and True):
            problems.append(f"symbol {ch!r} lost")
    if "TALVOR" in key and key.count("TALVOR") != val.count("TALVOR"):
        problems.append("TALVOR lost")
    return problems


def main():
    args = sys.argv[1:]
    app_keys, fam_keys = read_keys("keys_app.tsv"), read_keys("keys_family.tsv")
    app, e1 = read_batches("app_*.txt", app_keys)
    fam, e2 = read_batches("fam_*.txt", fam_keys)
    errs = e1 + e2
    for k in app_keys:
        for lang in LANGS:
            v = app.get(k, {}).get(lang)
            if v is None:
                errs.append(f"app: missing {lang} for {k!r}")
            else:
                errs += [f"app {lang} {k!r} -> {v!r}: {p}" for p in check_value(k, v, lang)]
    for k in fam_keys:
        for lang in LANGS:
            v = fam.get(k, {}).get(lang)
            if v is None:
                if lang in FAM_LANGS:
                    errs.append(f"family: missing {lang} for {k!r}")
                continue
            errs += [f"family {lang} {k!r} -> {v!r}: {p}" for p in check_value(k, v, lang)]
    # texts shared by both lists should read the same in both files
    for k in set(app_keys) & set(fam_keys):
        for lang in FAM_LANGS:
            if app.get(k, {}).get(lang) != fam.get(k, {}).get(lang):
                errs.append(f"shared {k!r} differs in {lang}: {app.get(k,{}).get(lang)!r} / {fam.get(k,{}).get(lang)!r}")
    # the four languages outside the family table should not be Hindi copies
    for lang in ["sa", "mai", "kok", "doi"]:
        same = [k for k in app_keys if app.get(k, {}).get(lang) is not None and app.get(k, {}).get(lang) == app.get(k, {}).get("hi")]
        print(f"{lang}: {len(same)}/{len(app_keys)} identical to hi: {same}")
    if errs:
        print("\n".join(errs))
        print(f"{len(errs)} problems")
        sys.exit(1)
    cat_keys = list(app_keys)
    for k in fam_keys:
        if k in app:
            continue
        if any(lang not in fam[k] for lang in LANGS):
            sys.exit(f"family text {k!r} lacks sa/mai/kok/doi; cannot go into the catalogue")
        app[k] = fam[k]
        cat_keys.append(k)
    catalogue = {lang: {k: app[k][lang] for k in cat_keys} for lang in LANGS}
    link = {k: [fam[k][lang] for lang in FAM_LANGS] for k in fam_keys}
    # round trip and shape checks
    text_c = json.dumps(catalogue, ensure_ascii=False, indent=1) + "\n"
    text_l = json.dumps(link, ensure_ascii=False, indent=1) + "\n"
    c2, l2 = json.loads(text_c), json.loads(text_l)
    assert list(c2) == LANGS
    assert all(list(c2[lang]) == cat_keys for lang in LANGS)
    assert all(isinstance(v, list) and len(v) == 12 and all(v) for v in l2.values())
    print(f"catalogue: {len(cat_keys)} keys x {len(LANGS)} languages; link text: {len(fam_keys)} keys x 12")
    if "--check-only" in args:
        return
    out = os.path.join(HERE, "..", "..", "app", "assets")
    os.makedirs(out, exist_ok=True)
    open(os.path.join(out, "i18n.json"), "w", encoding="utf-8").write(text_c)
    open(os.path.join(out, "velk-link-text.json"), "w", encoding="utf-8").write(text_l)
    print("written")


if __name__ == "__main__":
    main()
