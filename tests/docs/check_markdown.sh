#!/bin/sh
# Renders Markdown files with cmark (the CommonMark reference renderer) and fails when a code
# block holds what belongs outside it: a fence line (a fence that was lost, so the next one
# opened a block instead of closing one), a section heading, or the end of the file reached by
# a fence that was never closed.
# Usage: check_markdown.sh FILE.md...
set -eu

if ! command -v cmark >/dev/null 2>&1; then
    echo "check_markdown: cmark is not installed (scripts/deps.sh installs it)" >&2
    exit 1
fi

status=0
for file in "$@"; do
    # The line ranges of the rendered code blocks, "first last" per block.
    ranges=$(cmark --to xml --sourcepos "$file" |
        sed -n 's/.*<code_block sourcepos="\([0-9]*\):[0-9]*-\([0-9]*\):[0-9]*".*/\1 \2/p')
    if ! printf '%s\n' "$ranges" | awk -v file="$file" '
        NR == FNR {
            if (NF == 2) { first[++blocks] = $1; last[blocks] = $2 }
            next
        }
        { line[FNR] = $0 }
        END {
            fence = "^ ? ? ?(```|~~~)"
            bad = 0
            for (b = 1; b <= blocks; b++) {
                fenced = line[first[b]] ~ fence
                for (n = first[b] + fenced; n <= last[b] - fenced; n++) {
                    if (line[n] ~ fence || line[n] ~ /^ ? ? ?##+ /) {
                        printf "%s:%d: inside the code block of lines %d-%d: %s\n",
                            file, n, first[b], last[b], line[n]
                        bad = 1
                    }
                }
                if (fenced && line[last[b]] !~ fence) {
                    printf "%s:%d: the code block opened here is never closed\n", file, first[b]
                    bad = 1
                }
            }
            exit bad
        }' - "$file" >&2; then
        status=1
    fi
done
exit $status
