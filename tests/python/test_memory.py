"""Many pictures in one process keep its memory where it was: a leak test, not a timing."""
import modeler


def resident_kib():
    with open("/proc/self/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS in /proc/self/status")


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
    after_thousand = resident_kib()
    draw(1000, 9000)
    assert resident_kib() - after_thousand <= 1024
