#!/usr/bin/env bash
# brxzip on host files: the command forms that scripts rely on, and their exit status.
set -euo pipefail
brxzip=${1:?usage: brxzip_cli.sh BRXZIP}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAILED: $*" >&2; exit 1; }

mkdir -p data/sub
head -c 200000 /dev/urandom > data/random.bin
seq 1 20000 > data/numbers.txt
echo "nested" > data/sub/nested.txt
echo "noise" > data/sub/skip.log

"$brxzip" a -r -9 -P 'pass word' -x '*.log' set.zip data >/dev/null
listing=$("$brxzip" l set.zip)
[ "$(wc -l <<<"$listing")" -eq 3 ] || fail "three entries expected: $listing"
grep -q " Z:$work/data/sub/nested.txt\$" <<<"$listing" || fail "stored name with drive: $listing"
grep -q "skip.log" <<<"$listing" && fail "excluded file stored"
"$brxzip" t -P 'pass word' set.zip >/dev/null || fail "test with the password"
if "$brxzip" t -P wrong set.zip >/dev/null 2>&1; then fail "test passed with a wrong password"; fi
unzip -tq -P 'pass word' set.zip >/dev/null || fail "unzip rejects our archive"

"$brxzip" x -P 'pass word' -d out set.zip >/dev/null
cmp data/random.bin "out$work/data/random.bin" || fail "extracted with folders"
"$brxzip" x -P 'pass word' -j -d flat set.zip '*.txt' >/dev/null
[ -f flat/nested.txt ] && [ -f flat/numbers.txt ] && [ ! -e flat/random.bin ] || fail "extract -j with a mask"

# A read-only file in the way stays as it is, is named, and the status says the extraction
# is not whole; the other files still come out.
echo "kept" > flat/numbers.txt
rm flat/nested.txt
chmod a-w flat/numbers.txt
if "$brxzip" x -P 'pass word' -j -d flat set.zip '*.txt' >/dev/null 2>ro.err; then
    fail "a read-only target passed over in silence"
fi
grep -q "numbers.txt: not extracted: the existing file is read-only" ro.err || fail "not named: $(cat ro.err)"
[ "$(cat flat/numbers.txt)" = kept ] && cmp -s data/sub/nested.txt flat/nested.txt || fail "read-only extraction"
chmod u+w flat/numbers.txt

# Without -r only the folder's own files.
"$brxzip" a -0 top.zip data >/dev/null
[ "$("$brxzip" l top.zip | wc -l)" -eq 2 ] || fail "a without -r"

# Blocks: numbered files, read from the last one.
"$brxzip" a -0 -b 90000 blocks.zip data/random.bin >/dev/null
[ -f blocks.001 ] && [ -f blocks.003 ] && [ ! -e blocks.zip ] || fail "block files"
"$brxzip" t blocks.003 >/dev/null || fail "test from the last block"

# A block write onto an existing archive keeps what the archive held.
echo one > one.txt
echo two > two.txt
"$brxzip" a -b 100000 u.zip one.txt >/dev/null
"$brxzip" a -b 100000 u.zip two.txt >/dev/null
[ "$("$brxzip" l u.zip | wc -l)" -eq 2 ] || fail "block update kept: $("$brxzip" l u.zip)"
unzip -tq u.zip >/dev/null || fail "unzip rejects the updated block archive"
"$brxzip" a -0 -b 90000 blocks.zip data/numbers.txt >/dev/null
[ -f blocks.004 ] || [ -f blocks.003 ] || fail "blocks after the update"
last=$(ls blocks.0* | sort | tail -1)
[ "$("$brxzip" l "$last" | wc -l)" -eq 2 ] || fail "block archive update: $("$brxzip" l "$last")"
"$brxzip" t "$last" >/dev/null || fail "test of the updated blocks"

# Names that differ only in case are two files, and both are counted.
mkdir cases
echo lower > cases/xt_mark.h
echo upper > cases/xt_MARK.h
out=$("$brxzip" a case.zip cases)
grep -q "^2 files added" <<<"$out" || fail "case: $out"
[ "$(unzip -p case.zip '*/xt_MARK.h')" = upper ] || fail "case: upper-case file's content"
# ... and both come out again, each with its own content.
"$brxzip" x -d case-out case.zip >/dev/null || fail "case: extraction reported a problem"
[ "$(cat "case-out$work/cases/xt_mark.h")" = lower ] && [ "$(cat "case-out$work/cases/xt_MARK.h")" = upper ] ||
    fail "case: extracted $(ls "case-out$work/cases")"

# An archive in a folder that does not exist cannot be created; that is not a full disk.
if out=$("$brxzip" a nowhere/new.zip one.txt 2>&1); then fail "archive in a missing folder accepted"; fi
# Said with the host's path, as the user typed it, not the Z: drive the engine sees.
[ "$out" = "Unable to create $work/nowhere/new.zip" ] || fail "missing folder: $out"

# A path that names nothing is said and gives a non-zero status; the rest is still added.
if out=$("$brxzip" a named.zip one.txt nothing.txt 2>&1); then fail "missing path accepted"; fi
grep -q "nothing.txt: not found" <<<"$out" || fail "missing path not named: $out"
[ "$("$brxzip" l named.zip | wc -l)" -eq 1 ] || fail "the found file is still added"

# A finished write leaves no temporary file.
leftover=$(find . -name '*~brx*')
[ -z "$leftover" ] || fail "temporary files left: $leftover"

# Errors carry the engine's message and a non-zero status.
head -c 3000 /dev/urandom > garbage.zip
if out=$("$brxzip" l garbage.zip 2>&1); then fail "garbage listed"; fi
[ "$out" = "Not a valid zip file!" ] || fail "message: $out"
if "$brxzip" q x.zip >/dev/null 2>&1; then fail "unknown command accepted"; fi
# One entry with damaged data fails alone, as unzip sees it too: the entries after it are good.
for i in 1 2 3 4; do seq "$i" 3 60000 > "f$i"; done
"$brxzip" a four.zip f1 f2 f3 f4 >/dev/null
python3 - four.zip <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
at = 0
while True:
    at = data.index(b'PK\x03\x04', at)
    name_length, extra_length = struct.unpack('<HH', data[at + 26:at + 30])
    if data[at + 30:at + 30 + name_length].endswith(b'/f2'):
        start = at + 30 + name_length + extra_length
        data[start:start + 40] = b'\xff' * 40
        break
    at += 4
open(sys.argv[1], 'wb').write(data)
PY
unzip_out=$(unzip -t four.zip 2>&1 || true)
[ "$(grep -c OK <<<"$unzip_out")" -eq 3 ] || fail "unzip should pass three entries: $unzip_out"
if err=$("$brxzip" t four.zip 2>&1 >/dev/null); then fail "damaged archive tested good"; fi
grep -q 'f2: ' <<<"$err" || fail "f2 not reported: $err"
grep -Eq 'f[134]: ' <<<"$err" && fail "good entries reported as damaged: $err"
"$brxzip" x -d four four.zip >/dev/null 2>&1 || true
for i in 1 3 4; do cmp "f$i" "four$work/f$i" || fail "f$i not extracted after the damaged f2"; done
[ ! -e "four$work/f2" ] || fail "damaged f2 left behind"

# An archive cut off before its directory: what is whole is recovered, and the test says it is not.
"$brxzip" a cut-src.zip f1 f3 f4 >/dev/null
head -c "$(python3 -c "import sys; d=open('cut-src.zip','rb').read(); print(d.index(b'PK\x01\x02'))")" cut-src.zip > cut.zip
if err=$("$brxzip" t cut.zip 2>&1 >/dev/null); then fail "archive without end record tested good"; fi
grep -q '^End of archive not found: 3 entries recovered$' <<<"$err" || fail "recovered count: $err"

# Stored names that would lead out of the target are refused, whatever Windows makes of them.
python3 - <<'PY'
import zipfile
with zipfile.ZipFile('hostile.zip', 'w') as z:
    for name in ['.../.../x1', '.. /.. /x2', 'a/b/..../..../..../x3', 'a:b/x4', 'inside/ok.txt']:
        z.writestr(name, 'data')
PY
mkdir -p jail/T
if (cd jail && "$brxzip" x -d T ../hostile.zip >/dev/null 2>&1); then fail "hostile names extracted without a word"; fi
[ "$(find jail -type f | sort | tr '\n' ' ')" = "jail/T/inside/ok.txt " ] || fail "escaped: $(find jail -type f)"
[ -z "$(find . -maxdepth 1 -name 'x[1-4]')" ] && [ ! -e jail/Tb ] || fail "escaped into the work folder"

echo "brxzip: all forms work"
