#!/usr/bin/env bash
# Whole processes, timed with hyperfine: a default `generate`, 10 000 exercises as JSON lines,
# `--help`, and a one-chord `render` beside FluidSynth's own command-line player rendering the
# same exercise's MIDI file with the same SoundFont.
#   bench/measure_processes.sh [build folder] [runs]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-30}
cli=$build/cli/varto-cli
for tool in hyperfine fluidsynth; do
    command -v $tool >/dev/null || { echo "measure_processes: $tool is not installed" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

hyperfine -N --style none --warmup 10 --runs $((runs * 4)) --export-markdown processes.md \
    "$cli generate --seed 1" \
    "$cli --help"
cat processes.md
hyperfine -N --style none --warmup 2 --runs "$runs" --export-markdown json.md \
    "$cli generate --seed 1 --count 10000 --format json" \
    "$cli generate --seed 1 --count 10000"
cat json.md

# One chord at tempo 999: 60 ms of sound, so the process is the start and the first sound.
"$cli" generate --seed 1 --length 1 --tempo 999 --format midi -o one.mid
for font in /usr/share/sounds/sf3/default-GM.sf3 /usr/share/sounds/sf2/TimGM6mb.sf2; do
    [[ -e $font ]] || continue
    hyperfine -N --style none --warmup 2 --runs "$runs" --export-markdown render.md \
        "env VARTO_SOUNDFONT=$font $cli render --seed 1 --length 1 --tempo 999 -o varto.wav" \
        "fluidsynth -ni -q -F fluid.wav $font one.mid" \
        "fluidsynth -ni -q -o synth.dynamic-sample-loading=1 -F fluid.wav $font one.mid"
    cat render.md
done
