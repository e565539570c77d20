"""Many pictures in one process keep its memory where it was: a leak test, not a timing."""
import ctypes

import modeler


class MallocInfo(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in
                ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks",
                 "uordblks", "fordblks", "keepcost")]


LIBC = ctypes.CDLL("libc.so.6")
LIBC.mallinfo2.restype = MallocInfo


def resident_kib():
    with open("/proc/self/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS in /proc/self/status")


def allocated_kib():
    """What the process holds from malloc, in every arena, large blocks included."""
    info = LIBC.mallinfo2()
    return (info.uordblks + info.hblkhd) // 1024


def draw(first, count):
    pose = modeler.Pose()
    for number in range(first, first + count):
        pose["Left Upper Arm X-Rot"] = number % 180 - 90
        modeler.render(pose, size=(64, 64))
        # The joints' own drawing and depth reading, in every tenth picture.
        if number % 10 == 0:
            modeler.joints(pose, size=(64, 64))


def test_ten_thousand_pictures_keep_the_memory_of_a_thousand():
    draw(0, 1000)
    resident, allocated = resident_kib(), allocated_kib()
    draw(1000, 9000)
    # What is allocated is the leak's measure: it moves by some 70 KiB over the 9,000, however
    # busy the machine. The resident size also moves with what the machine does beside it (malloc
    # makes arenas for threads that meet at a lock, and pages come and go), by up to 2 MiB
    # either way on a loaded machine, so it gets a bound beyond that; a leak of 1 KiB a picture
    # would fail both by far.
    assert allocated_kib() - allocated <= 1024, \
        f"{allocated} KiB allocated after 1,000 pictures, {allocated_kib()} KiB after 10,000"
    assert resident_kib() - resident <= 8 * 1024, \
        f"resident {resident} KiB after 1,000 pictures, {resident_kib()} KiB after 10,000"
