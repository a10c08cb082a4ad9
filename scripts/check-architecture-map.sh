#!/usr/bin/env bash
# Fails when a file under src/ has no row in docs/architecture.md, the map of the code. A row
# names files in backquotes: a path (`src/cli/manifest.{h,cpp}`, braces listing endings), a
# pattern (`src/*/CMakeLists.txt`), or a bare name that lives in the folder of the path
# before it in the same row (`src/window/fonts.h`, `label_words.h`).
# usage: scripts/check-architecture-map.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
find src -type f | sort | python3 -c '
import fnmatch, re, sys

named = []
for line in open("docs/architecture.md", encoding="utf-8"):
    if not line.startswith("|"):
        continue
    folder = None
    for token in re.findall(r"`([^`]+)`", line):
        if "/" not in token:
            if folder is None or not re.fullmatch(r"[\w.{},*-]+", token):
                continue
            token = folder + token
        elif not token.startswith("src/"):
            folder = None
            continue
        folder = token[: token.rfind("/") + 1]
        brace = re.search(r"\{([^}]*)\}", token)
        if brace:
            for part in brace.group(1).split(","):
                named.append(token[: brace.start()] + part + token[brace.end():])
        else:
            named.append(token)

missing = [f for f in (l.strip() for l in sys.stdin) if f and
           not any(fnmatch.fnmatchcase(f, pattern) for pattern in named)]
for f in missing:
    print("docs/architecture.md has no row for " + f)
sys.exit(1 if missing else 0)
'
echo "every file under src/ has a row in docs/architecture.md"
