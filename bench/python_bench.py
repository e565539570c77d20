"""`import modeler` against modeler-render: time per picture through render() in one Python
process, through one modeler-render --png process per picture, and per frame of a --frames
run of the same size and quality; a dataset of 1,000 poses with their joints (pictures and
one JSON); and the peak memory of 10,000 renders. Figures are medians of several runs.
    MODELER_BENCH_RUNS    runs per figure (default 5)
Run by scripts/bench (python_bench), which names the module and modeler-render."""
import json
import os
import random
import resource
import statistics
import subprocess
import sys
import tempfile
import time

import modeler

RENDER = os.environ["MODELER_RENDER"]
RUNS = int(os.environ.get("MODELER_BENCH_RUNS", "5"))
ENVIRONMENT = {k: v for k, v in os.environ.items() if k != "DISPLAY"}


def command(*arguments, folder):
    """Seconds that one modeler-render process took, start to exit."""
    start = time.perf_counter()
    subprocess.run([RENDER, *map(str, arguments)], cwd=folder, env=ENVIRONMENT, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def per_render(size, count):
    modeler.render(size=size)
    pose = modeler.Pose()
    start = time.perf_counter()
    for number in range(count):
        pose["Left Upper Arm X-Rot"] = number % 180 - 90
        modeler.render(pose, size=size)
    return (time.perf_counter() - start) / count


def per_process(size, folder, count):
    return statistics.median(command("--size", f"{size[0]}x{size[1]}", "--png", "one.png",
                                     folder=folder) for _ in range(count))


def per_frame(size, folder, frames):
    """A --frames run's time per frame beyond its start: (N + 2 frames - 2 frames) / N."""
    def run(count):
        return command("--size", f"{size[0]}x{size[1]}", "--frames", count, "--png", "f%d.png",
                       folder=folder)
    return (run(frames + 2) - run(2)) / frames


def random_poses(count):
    chooser = random.Random(34)
    poses = []
    for _ in range(count):
        pose = modeler.Pose()
        for index in range(2, 14):
            pose[index] = chooser.uniform(-60, 60) if index not in (6, 9, 11, 13) \
                else chooser.uniform(0, 90)
        pose.azimuth = chooser.uniform(0, 6.283)
        poses.append(pose)
    return poses


def dataset_in_python(poses, folder, size):
    """Each pose's PNG through write() and its joints through joints(), one JSON of them."""
    start = time.perf_counter()
    records = []
    for number, pose in enumerate(poses):
        name = os.path.join(folder, f"p{number:04d}.png")
        modeler.write(pose, png=name, size=size)
        records.append({"file_name": name, "joints": modeler.joints(pose, size=size)})
    with open(os.path.join(folder, "p.json"), "w", encoding="utf-8") as file:
        json.dump(records, file)
    return time.perf_counter() - start


def dataset_in_one_write(poses, folder, size):
    """The poses as the frames of one write(), with --joints."""
    start = time.perf_counter()
    modeler.write(poses, png=os.path.join(folder, "w%04d.png"),
                  joints=os.path.join(folder, "w.json"), size=size)
    return time.perf_counter() - start


def dataset_by_processes(poses, folder, size):
    """A position file and one modeler-render --png --joints process for each pose."""
    start = time.perf_counter()
    for number, pose in enumerate(poses):
        name = os.path.join(folder, f"c{number:04d}")
        pose.save(name + ".pos")
        command("--pose", name + ".pos", "--size", f"{size[0]}x{size[1]}", "--png",
                name + ".png", "--joints", name + ".json", folder=folder)
    return time.perf_counter() - start


MEMORY = """
import resource, sys
import modeler
def resident():
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))
size = (int(sys.argv[1]), int(sys.argv[2]))
modeler.render(size=size)
first = resident()
pose = modeler.Pose()
for number in range(10000):
    pose["Left Upper Arm X-Rot"] = number % 180 - 90
    modeler.render(pose, size=size)
print(first, resident(), resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
"""


def main():
    rows = []
    with tempfile.TemporaryDirectory() as folder:
        for size in ((256, 256), (800, 600)):
            inside = statistics.median(per_render(size, 100) for _ in range(RUNS))
            process = per_process(size, folder, 4 * RUNS)
            frame = statistics.median(per_frame(size, folder, 100) for _ in range(RUNS))
            rows.append((f"{size[0]}x{size[1]}", inside, frame, process))
        print("| size | render() | --frames, per frame | a process a picture | "
              "render() / frame | process / render() |")
        print("| --- | --- | --- | --- | --- | --- |")
        for size, inside, frame, process in rows:
            print(f"| {size} | {inside * 1e3:.2f} ms | {frame * 1e3:.2f} ms | "
                  f"{process * 1e3:.1f} ms | {inside / frame:.2f} | {process / inside:.1f} |")
        sys.stdout.flush()

        poses = random_poses(1000)
        size = (256, 256)
        in_python = dataset_in_python(poses, folder, size)
        in_one = dataset_in_one_write(poses, folder, size)
        by_processes = dataset_by_processes(poses[:100], folder, size) * 10
        print()
        print("| 1,000 poses at 256x256, PNG pictures and their joints | seconds |")
        print("| --- | --- |")
        print(f"| write() and joints() per pose, one JSON by json.dump | {in_python:.2f} |")
        print(f"| one write() of the 1,000 poses with joints= | {in_one:.2f} |")
        print(f"| a modeler-render --pose --png --joints process per pose (100, times 10) | "
              f"{by_processes:.2f} |")
        sys.stdout.flush()

    print()
    print("| 10,000 renders, one process | resident after the first | after 10,000 | peak |")
    print("| --- | --- | --- | --- |")
    for size in ((64, 64), (256, 256), (800, 600)):
        done = subprocess.run([sys.executable, "-c", MEMORY, str(size[0]), str(size[1])],
                              check=True, capture_output=True, text=True)
        first, last, peak = (int(n) / 1024 for n in done.stdout.split())
        print(f"| {size[0]}x{size[1]} | {first:.1f} MiB | {last:.1f} MiB | {peak:.1f} MiB |")


if __name__ == "__main__":
    main()
