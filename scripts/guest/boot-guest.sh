#!/usr/bin/env bash
# Boots the guest that build-guest.sh made, under software emulation.
#   boot-guest.sh --prepare GUEST_DIR
#       one boot that writes the wine prefix onto the root disk;
#   boot-guest.sh GUEST_DIR INPUT_DIR OUTPUT_DIR [SECONDS]
#       the root disk as a throwaway snapshot; INPUT_DIR (with an executable
#       run.sh, and optionally a file time-limit) goes in as a tar on the
#       second disk; what run.sh writes into its output folder comes back
#       into OUTPUT_DIR, with run-status (run.sh's exit status) and the
#       guest's console (console.log). SECONDS bounds the whole boot (default
#       1200).
# The console is printed as it comes, each line with the seconds since
# qemu started. Exits 0 only when run.sh ran and its status was 0.
set -euo pipefail
mode=run
if [ "${1:-}" = --prepare ]; then
    mode=prepare
    shift
fi
guest=${1:?usage: boot-guest.sh [--prepare] GUEST_DIR [INPUT_DIR OUTPUT_DIR [SECONDS]]}
memory=${R120_GUEST_MEMORY:-2048}
cpus=${R120_GUEST_CPUS:-2}

for f in vmlinuz initrd.img root.img; do
    [ -f "$guest/$f" ] || { echo "guest boot FAILED: $guest/$f is missing (build-guest.sh)"; exit 1; }
done
qemu=$(command -v qemu-system-x86_64) || { echo "guest boot FAILED: qemu-system-x86_64 is not installed"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
drives=()
if [ "$mode" = prepare ]; then
    limit=${2:-1500}
    console="$guest/prepare-console.log"
    drives+=(-drive "file=$guest/root.img,format=raw,if=virtio,cache=unsafe")
else
    input=${2:?the input folder}
    output=${3:?the output folder}
    limit=${4:-1200}
    [ -x "$input/run.sh" ] || { echo "guest boot FAILED: $input/run.sh is missing"; exit 1; }
    mkdir -p "$output"
    console="$output/console.log"
    tar cf "$scratch/in.tar" -C "$input" .
    truncate -s 64M "$scratch/out.img"
    drives+=(-drive "file=$guest/root.img,format=raw,if=virtio,snapshot=on,cache=unsafe")
    drives+=(-drive "file=$scratch/in.tar,format=raw,if=virtio,readonly=on")
    drives+=(-drive "file=$scratch/out.img,format=raw,if=virtio")
fi

start=$SECONDS
status=0
timeout --kill-after=10 "$limit" "$qemu" -machine pc -accel tcg,thread=multi -cpu max,smap=off \
    -smp "$cpus" -m "$memory" -nodefaults -no-user-config -display none -no-reboot \
    -kernel "$guest/vmlinuz" -initrd "$guest/initrd.img" \
    -append "console=ttyS0 quiet loglevel=3 panic=-1 r120.mode=$mode" \
    "${drives[@]}" -nic none -serial stdio </dev/null 2>&1 \
    | while IFS= read -r line; do
        line=${line%$'\r'}
        printf '[%4ds] %s\n' $((SECONDS - start)) "$line"
    done | tee "$console" || status=$?
elapsed=$((SECONDS - start))
if grep -q 'FAILED at step' "$console"; then
    echo "guest boot FAILED: $(grep -m1 -o 'FAILED at step.*' "$console") (after ${elapsed}s)"
    exit 1
fi
if ! grep -q 'R120-GUEST: .*power off' "$console"; then
    if grep -q 'R120-GUEST: .*runner started' "$console"; then
        what="the guest's run did not finish"
    elif grep -q 'R120-GUEST: root mounted' "$console"; then
        what="the guest's runner did not start"
    else
        what="the guest did not boot (kernel or initramfs)"
    fi
    echo "guest boot FAILED: $what within ${limit}s (qemu status $status, after ${elapsed}s)"
    exit 1
fi
echo "guest: powered off after ${elapsed}s"
if [ "$mode" = prepare ]; then
    grep -q 'R120-GUEST: .*PREPARED' "$console" || { echo "guest boot FAILED: the prefix was not prepared"; exit 1; }
    exit 0
fi
tar xf "$scratch/out.img" -C "$output" 2>/dev/null || { echo "guest boot FAILED: no results on the third disk"; exit 1; }
run_status=$(cat "$output/run-status" 2>/dev/null || echo missing)
echo "guest: run.sh ended with status $run_status"
[ "$run_status" = 0 ]
