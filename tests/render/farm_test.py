"""modeler-render on a real Slurm cluster, as a studio's farm runs it: a controller and three
compute nodes, each a network namespace of this test's own, joined by a bridge in a namespace
of its own, with private addresses that exist only inside them. munged and every Slurm
daemon run with this run's own key, socket, configuration, spool, state and logs in its own
folder; nothing of the machine's /etc/munge or /etc/slurm is read or touched.

    farm_test.py --render MODELER_RENDER --submit MODELER_RENDER_SUBMIT

A keyed run of 240 frames in PNG and .ray frames is sent with modeler-render-submit as an
array of three parts and a join. One node is killed (SIGKILL to every process in it) while
its part has written some of its frames and not others, and a temporary file is planted as a
killed save leaves one. Slurm requeues the part, which draws only the missing frames. Then:
every frame is byte for byte what one machine writes, no temporary file is left, and the
joined MP4 holds 240 frames at 24 a second that decode to the frames of one machine's --video
and play in Chromium. The join refuses a missing frame and keeps the earlier video.

Skipped, in one line, where network namespaces cannot be made (not root, no ip, no
CAP_SYS_ADMIN). Everything made is removed however the test ends: a janitor in a session of
its own waits for the test to go, even by SIGKILL, and then removes it all."""

import argparse
import hashlib
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
# The scenarios' own failing and waiting.
from expectations import ScenarioFailure as Failure, expect as check, poll  # noqa: E402

SKIPPED = 77
FRAMES = 240
PARTS = 3
SIZE = "640x480"
# Two key poses that move every joint and the camera.
KEYS = [
    "-0.150000 2.500000 -38.000000 0.000000 0.000000 1.000000 0.000000\n"
    "0 0.500000\n1 2.400000\n2 -20.000000\n3 15.000000\n4 40.000000\n5 10.000000\n"
    "6 30.000000\n7 30.000000\n8 -5.000000\n9 20.000000\n10 -40.000000\n11 25.000000\n"
    "12 5.000000\n13 10.000000\n",
    "0.400000 3.900000 -44.000000 0.000000 0.500000 0.000000 -1.000000\n"
    "0 0.500000\n1 1.800000\n2 35.000000\n3 -10.000000\n4 -20.000000\n5 -10.000000\n"
    "6 60.000000\n7 10.000000\n8 15.000000\n9 45.000000\n10 20.000000\n11 50.000000\n"
    "12 -30.000000\n13 40.000000\n",
]
# Far beyond what any step takes on a loaded machine; waits end on events, not on these.
BOUND = 120


def wait_for(what, test):
    """Polls test until it gives a true value, which is returned."""
    return poll(test, what, timeout=BOUND)


class Cluster:
    """The names of one run's namespaces and folder, and their removal."""

    def __init__(self, folder):
        tag = "%x%04x" % (os.getpid(), random.getrandbits(16))
        self.folder = folder
        self.switch = "mrfarm-%s-sw" % tag
        self.controller = "mrfarm-%s-ctl" % tag
        self.nodes = ["n%d" % i for i in range(1, 4)]
        self.node_spaces = {n: "mrfarm-%s-%s" % (tag, n) for n in self.nodes}
        # A subnet of 10/8 of this run's own; it exists only inside the namespaces.
        self.net = "10.%d.%d" % (random.randint(1, 254), random.randint(0, 254))
        self.controller_port = random.randint(20000, 29999)
        self.node_port = self.controller_port + 10000
        self.conf = os.path.join(folder, "slurm.conf")

    def spaces(self):
        return [self.controller] + list(self.node_spaces.values()) + [self.switch]

    def env(self):
        env = dict(os.environ)
        env["SLURM_CONF"] = self.conf
        return env

    def remove(self):
        for space in self.spaces():
            kill_namespace(space, signal.SIGKILL)
            subprocess.run(["ip", "netns", "delete", space], stderr=subprocess.DEVNULL)
        shutil.rmtree(self.folder, ignore_errors=True)


def namespace_pids(space):
    result = subprocess.run(["ip", "netns", "pids", space], capture_output=True, text=True)
    return [int(p) for p in result.stdout.split()]


def kill_namespace(space, sig):
    for pid in namespace_pids(space):
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            pass


def start_janitor(cluster):
    """A process outside the test's tree that removes everything once the test is gone."""
    reader, writer = os.pipe()
    if os.fork() == 0:
        os.close(writer)
        os.setsid()
        if os.fork() != 0:
            os._exit(0)
        devnull = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(devnull, fd)
        os.read(reader, 1)  # returns when every copy of the writer end is closed
        cluster.remove()
        os._exit(0)
    os.close(reader)
    os.wait()
    return writer


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def ip(*args):
    result = run(["ip"] + list(args))
    if result.returncode != 0:
        raise Failure("ip %s: %s" % (" ".join(args), result.stderr.strip()))


def can_make_namespaces(cluster):
    """Makes the switch's namespace, the first of the cluster; None when it could be made, else
    why not."""
    if shutil.which("ip") is None or shutil.which("nsenter") is None:
        return "no ip or nsenter"
    if os.geteuid() != 0:
        return "not root"
    result = run(["ip", "netns", "add", cluster.switch])
    if result.returncode != 0:
        return "ip netns add: " + result.stderr.strip()
    for program in ("slurmctld", "slurmd", "munged", "sbatch"):
        if shutil.which(program) is None and not os.path.exists("/usr/sbin/" + program):
            return program + " is not installed"
    return None


def make_network(cluster):
    ip("-n", cluster.switch, "link", "add", "br0", "type", "bridge")
    ip("-n", cluster.switch, "link", "set", "br0", "up")
    spaces = [(cluster.controller, 1)] + [
        (cluster.node_spaces[n], 11 + i) for i, n in enumerate(cluster.nodes)]
    for index, (space, host) in enumerate(spaces):
        ip("netns", "add", space)
        port = "p%d" % index
        ip("link", "add", "eth0", "netns", space, "type", "veth", "peer", "name", port, "netns",
           cluster.switch)
        ip("-n", cluster.switch, "link", "set", port, "master", "br0", "up")
        ip("-n", space, "addr", "add", "%s.%d/24" % (cluster.net, host), "dev", "eth0")
        ip("-n", space, "link", "set", "eth0", "up")
        ip("-n", space, "link", "set", "lo", "up")


def write_configuration(cluster):
    folder = cluster.folder
    for sub in ("state", "spool", "out", "ref"):
        os.makedirs(os.path.join(folder, sub))
    key = os.path.join(folder, "munge.key")
    with open(key, "wb") as out:
        out.write(os.urandom(1024))
    os.chmod(key, 0o400)
    host = socket.gethostname().split(".")[0]
    lines = [
        "ClusterName=farm",
        "SlurmctldHost=%s(%s.1)" % (host, cluster.net),
        "SlurmctldPort=%d" % cluster.controller_port,
        "SlurmdPort=%d" % cluster.node_port,
        "SlurmUser=root",
        "SlurmdUser=root",
        "AuthType=auth/munge",
        "CredType=cred/munge",
        "AuthInfo=socket=%s/munge.socket,cred_expire=10" % folder,
        "StateSaveLocation=%s/state" % folder,
        "SlurmdSpoolDir=%s/spool/%%n" % folder,
        "SlurmctldPidFile=%s/slurmctld.pid" % folder,
        "SlurmdPidFile=%s/slurmd-%%n.pid" % folder,
        "SlurmctldLogFile=%s/slurmctld.log" % folder,
        "SlurmdLogFile=%s/slurmd-%%n.log" % folder,
        "ProctrackType=proctrack/linuxproc",
        "TaskPlugin=task/none",
        "SelectType=select/cons_tres",
        "SelectTypeParameters=CR_CPU",
        "ReturnToService=2",
        "SlurmdTimeout=5",
        "SlurmctldTimeout=5",
        "MpiDefault=none",
        "JobAcctGatherType=jobacct_gather/none",
        "AccountingStorageType=accounting_storage/none",
        "MailProg=/bin/true",
        "SchedulerParameters=sched_interval=1",
    ]
    for i, node in enumerate(cluster.nodes):
        lines.append("NodeName=%s NodeAddr=%s.%d CPUs=1 State=UNKNOWN" % (node, cluster.net, 11 + i))
    lines.append("PartitionName=farm Nodes=%s Default=YES MaxTime=INFINITE State=UP"
                 % ",".join(cluster.nodes))
    with open(cluster.conf, "w") as out:
        out.write("\n".join(lines) + "\n")


def in_space(space, args):
    return ["nsenter", "--net=/run/netns/" + space] + args


def start_daemons(cluster):
    folder = cluster.folder
    # munged serves every node through the folder's socket; it lives in the controller's
    # namespace, so it goes with the rest.
    subprocess.run(in_space(cluster.controller, [
        "munged", "--force", "--socket=%s/munge.socket" % folder,
        "--key-file=%s/munge.key" % folder, "--pid-file=%s/munged.pid" % folder,
        "--log-file=%s/munged.log" % folder, "--seed-file=%s/munged.seed" % folder]),
        check=True, capture_output=True)
    wait_for("munged's socket", lambda: os.path.exists(folder + "/munge.socket"))
    devnull = subprocess.DEVNULL
    subprocess.Popen(in_space(cluster.controller, ["slurmctld", "-D", "-i"]), env=cluster.env(),
                     stdout=devnull, stderr=devnull, start_new_session=True)
    for node in cluster.nodes:
        start_node(cluster, node)
    wait_for("three idle nodes", lambda: slurm(cluster, ["sinfo", "-h", "-N", "-o", "%T"])
             .split() == ["idle"] * 3)


def start_node(cluster, node):
    # Not ip netns exec, which remounts /sys without the cgroup file system slurmd wants.
    subprocess.Popen(in_space(cluster.node_spaces[node], ["slurmd", "-D", "-N", node]),
                     env=cluster.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                     start_new_session=True)


def slurm(cluster, args, check_status=False):
    """A Slurm command run on the controller, as a person on the head node runs it."""
    result = run(in_space(cluster.controller, args), env=cluster.env(), cwd=cluster.folder)
    if check_status and result.returncode != 0:
        raise Failure("%s: %s" % (" ".join(args), result.stderr.strip()))
    return result.stdout


def tasks(cluster):
    """Array index (or "join") -> (state, node) of the jobs still queued or running."""
    found = {}
    for line in slurm(cluster, ["squeue", "-h", "-o", "%K|%T|%N|%j"]).splitlines():
        index, state, node, name = line.split("|")
        found["join" if name == "modeler-render-join" else index] = (state, node)
    return found


def frame_files(folder, frame):
    return [os.path.join(folder, "f-%03d.%s" % (frame, kind)) for kind in ("png", "ray")]


def frames_written(folder, frames):
    return [f for f in frames if all(os.path.exists(p) for p in frame_files(folder, f))]


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def decoded_frames(video):
    result = subprocess.run(["ffmpeg", "-v", "error", "-i", video, "-f", "framemd5", "-"],
                            capture_output=True, text=True, check=True)
    return [line.split(",")[-1].strip() for line in result.stdout.splitlines()
            if line and not line.startswith("#")]


def psnr(video, reference):
    result = run(["ffmpeg", "-v", "info", "-i", video, "-i", reference, "-lavfi", "psnr",
                  "-f", "null", "-"])
    found = re.search(r"PSNR .* average:([0-9.inf]+)", result.stderr)
    return float(found.group(1)) if found else 0.0


def probe(video):
    result = subprocess.run(
        ["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
         "stream=nb_read_frames,r_frame_rate,codec_name", "-of", "default=nw=1", video],
        capture_output=True, text=True, check=True)
    return dict(line.split("=", 1) for line in result.stdout.split())


def plays_in_chromium(chromium, video):
    """How far Chromium's <video> plays the file, in the page's title: "played T of D s at
    WxH". The page is a local file, played in Chromium's virtual time."""
    folder = os.path.dirname(video)
    page = os.path.join(folder, "play.html")
    with open(page, "w") as out:
        out.write("<!doctype html><title>not played</title><video id=v muted src='%s'></video>"
                  "<script>const v = document.getElementById('v');"
                  "const tell = () => document.title = 'played ' + v.currentTime.toFixed(1) + "
                  "' of ' + v.duration.toFixed(1) + ' s at ' + v.videoWidth + 'x' + "
                  "v.videoHeight;"
                  "v.ontimeupdate = tell; v.onended = tell;"
                  "v.onerror = () => document.title = 'error ' + v.error.code;"
                  "v.play();</script>" % os.path.basename(video))
    profile = tempfile.mkdtemp(prefix="chromium-", dir=folder)
    args = [chromium, "--headless", "--disable-gpu", "--user-data-dir=" + profile,
            "--autoplay-policy=no-user-gesture-required", "--virtual-time-budget=60000",
            "--dump-dom", "file://" + page]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")
    result = run(args, timeout=BOUND)
    found = re.search(r"<title>([^<]*)</title>", result.stdout)
    return found.group(1) if found else "no page: " + result.stderr.strip()[-300:]


def render_args(folder, keys, outputs):
    args = ["--frames", str(FRAMES), "--size", SIZE, "--antialias", "2"]
    for key in keys:
        args += ["--key", key]
    return args + outputs


def farm(args, cluster):
    folder = cluster.folder
    make_network(cluster)
    write_configuration(cluster)
    keys = []
    for i, text in enumerate(KEYS):
        keys.append(os.path.join(folder, "key%d.pos" % i))
        with open(keys[-1], "w") as out:
            out.write(text)
    ref = os.path.join(folder, "ref")
    out = os.path.join(folder, "out")

    # One machine's run, the files every part must match.
    started = time.monotonic()
    subprocess.run([args.render] + render_args(folder, keys, [
        "--png", ref + "/f-%03d.png", "--ray", ref + "/f-%03d.ray"]), check=True,
        stderr=subprocess.DEVNULL)
    subprocess.run([args.render] + render_args(folder, keys, ["--video", ref + "/walk.mp4"]),
                   check=True)
    one_machine = time.monotonic() - started

    started = time.monotonic()
    start_daemons(cluster)
    print("cluster of 3 nodes idle after %.1f s" % (time.monotonic() - started))

    # Slurm hands the parts out in order, one to each node's one processor.
    started = time.monotonic()
    submitted = slurm(cluster, [args.submit, "--parts", str(PARTS), "--join", out + "/walk.mp4",
                                "--output=" + folder + "/task-%a.log", "--"] +
                      render_args(folder, keys, ["--png", out + "/f-%03d.png",
                                                 "--ray", out + "/f-%03d.ray"]),
                      check_status=True)
    print(submitted.strip())
    array = re.search(r"frames: job (\d+)", submitted).group(1)

    # The victim: part 1, frames 80 to 159, killed once some of them are written.
    victim_frames = range(80, 160)
    node = wait_for("part 1 running", lambda: tasks(cluster).get("1", ("", ""))[0] == "RUNNING"
                    and tasks(cluster)["1"][1])
    wait_for("part 1's first frame", lambda: frames_written(out, victim_frames))
    space = cluster.node_spaces[node]
    kill_namespace(space, signal.SIGSTOP)
    kill_namespace(space, signal.SIGKILL)
    wait_for("node %s's processes to end" % node, lambda: not namespace_pids(space))
    written = frames_written(out, victim_frames)
    print("node %s killed with %d of part 1's 80 frames written" % (node, len(written)))
    check(0 < len(written) < 80, "part 1 finished before its node was killed: %d frames"
          % len(written))
    missing = [f for f in victim_frames if f not in written]
    # As a save cut off by SIGKILL leaves its file, by a process that is gone.
    planted = os.path.join(out, ".f-%03d.png.4194999-0.tmp" % missing[-1])
    with open(planted, "wb") as f:
        f.write(b"\x89PNG cut off")
    slurm(cluster, ["scontrol", "update", "NodeName=" + node, "State=DOWN", "Reason=killed"],
          check_status=True)
    wait_for("part 1 requeued", lambda: tasks(cluster).get("1", ("", ""))[1] != node)
    slurm(cluster, ["scontrol", "update", "JobId=%s_1" % array, "StartTime=now"])
    wait_for("every job to end", lambda: not tasks(cluster))
    farm_time = time.monotonic() - started
    print("farm run and join: %.1f s; one machine's frames and video: %.1f s"
          % (farm_time, one_machine))

    with open(os.path.join(folder, "task-1.log")) as log:
        skipped = re.findall(r"skipped (\d+) of (\d+) frames", log.read())
    check(skipped, "part 1's log has no skipped line")
    print("part 1 run again: skipped %s of %s frames" % skipped[-1])
    check(skipped[-1] == (str(len(written)), "80"),
          "part 1 run again skipped %s of %s frames, not %d of 80" % (skipped[-1] + (len(written),)))

    for frame in range(FRAMES):
        for made, wanted in zip(frame_files(out, frame), frame_files(ref, frame)):
            check(os.path.exists(made), made + " is missing")
            check(digest(made) == digest(wanted), made + " differs from one machine's")
    leftovers = [n for n in os.listdir(out) if n.startswith(".")]
    check(not leftovers, "temporary files left: %s" % leftovers)

    video = out + "/walk.mp4"
    check(os.path.exists(video), "the join wrote no video")
    facts = probe(video)
    check(facts == {"codec_name": "h264", "r_frame_rate": "24/1", "nb_read_frames": "240"},
          "the joined video: %s" % facts)
    same = decoded_frames(video) == decoded_frames(ref + "/walk.mp4")
    quality = psnr(video, ref + "/walk.mp4")
    print("joined video: 240 frames at 24/s, decoded frames %s one machine's (PSNR %.1f dB)"
          % ("equal to" if same else "differ from", quality))
    check(same or quality >= 45, "the joined video is not one machine's")
    if args.chromium:
        check(os.path.exists(args.chromium), "no Chromium at " + args.chromium +
              " to play the video in (scripts/deps.sh installs it)")
        played = plays_in_chromium(args.chromium, video)
        print("Chromium's <video>: " + played)
        check(played == "played 10.0 of 10.0 s at 640x480",
              "Chromium did not play the joined video: " + played)

    # A missing frame: one line, and the video there stays as it was.
    before = digest(video)
    os.remove(out + "/f-123.png")
    refused = run([args.render, "--frames", str(FRAMES), "--join", out + "/f-%03d.png",
                   "--video", video])
    print("join without frame 123: " + refused.stderr.strip())
    check(refused.returncode == 2 and len(refused.stderr.splitlines()) == 1 and
          "f-123.png" in refused.stderr, "the join took a missing frame: %r" % refused.stderr)
    check(digest(video) == before, "the refused join changed the video")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--render", required=True)
    parser.add_argument("--submit", required=True)
    parser.add_argument("--chromium", default="")
    args = parser.parse_args()
    args.render = os.path.abspath(args.render)
    args.submit = os.path.abspath(args.submit)
    folder = tempfile.mkdtemp(prefix="modeler-farm-")
    os.chmod(folder, 0o755)
    cluster = Cluster(folder)
    janitor = start_janitor(cluster)
    status = 0
    try:
        why = can_make_namespaces(cluster)
        if why:
            print("skipped: cannot make network namespaces for the cluster (%s)" % why)
            status = SKIPPED
        else:
            farm(args, cluster)
            print("farm: passed")
    except (Failure, subprocess.CalledProcessError) as failure:
        print("FAILED: %s" % failure)
        for log in ("slurmctld.log", "task-1.log"):
            path = os.path.join(folder, log)
            if os.path.exists(path):
                print("--- %s (end)\n%s" % (log, open(path).read()[-3000:]))
        status = 1
    finally:
        cluster.remove()
        os.close(janitor)
    return status


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
