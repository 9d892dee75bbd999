#!/usr/bin/env bash
# Installs the Oracle grammar check of the statement texts into a build
# folder: dt-sql-parser and esbuild as pinned in tests/sqlgrammar's
# package-lock.json (npm ci, its cache kept in the build folder), then
# bundles tests/sqlgrammar/check.js for node into
# BUILD/tests/sqlgrammar/plsql-check.js. Does nothing when the bundle is newer
# than its inputs. Usage: scripts/install-sqlgrammar.sh [BUILD_DIR] [OUTPUT]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(mkdir -p "${1:-$root/build}" && cd "${1:-$root/build}" && pwd)"
out="${2:-$build/tests/sqlgrammar/plsql-check.js}"
src="$root/tests/sqlgrammar"
work="$build/sqlgrammar-npm"

if [ -f "$out" ] && [ "$out" -nt "$src/check.js" ] && [ "$out" -nt "$src/package-lock.json" ]; then
    exit 0
fi
command -v node >/dev/null && command -v npm >/dev/null || {
    echo "install-sqlgrammar: node and npm are needed (scripts/install-deps.sh installs them)" >&2
    exit 1
}
mkdir -p "$work" "$(dirname "$out")"
cp "$src/package.json" "$src/package-lock.json" "$src/check.js" "$work/"
cd "$work"
npm ci --no-audit --no-fund --prefer-offline --cache "$work/.npm-cache" \
    --fetch-retries=2 --fetch-timeout=60000 --loglevel=error
./node_modules/.bin/esbuild check.js --bundle --platform=node --log-level=warning \
    --outfile="$out.tmp"
mv "$out.tmp" "$out"
