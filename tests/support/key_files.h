// Three key poses as File > Save Position File writes them, for the tests of runs of keys:
// the camera, then every control. The first holds Animation at 0 and so keeps its own joints;
// the other two share Animation 0.5, so the frames between them are the cycle's joints at a
// constant value. The second's elevation is negative, which a pose takes one turn up; the
// third moves the point looked at.
#pragma once

inline const char* const KeyFileTexts[] = {
    "0.200000 3.141593 -50.000000 0.000000 0.000000 0.000000 0.000000\n"
    "0 0.000000\n1 2.000000\n2 10.000000\n3 0.000000\n4 -60.000000\n5 0.000000\n6 0.000000\n"
    "7 -60.000000\n8 0.000000\n9 0.000000\n10 0.000000\n11 0.000000\n12 0.000000\n13 0.000000\n",
    "-0.150000 2.500000 -38.000000 0.000000 0.000000 1.000000 0.000000\n"
    "0 0.500000\n1 2.400000\n2 -20.000000\n3 15.000000\n4 40.000000\n5 10.000000\n6 30.000000\n"
    "7 30.000000\n8 -5.000000\n9 20.000000\n10 -40.000000\n11 25.000000\n12 5.000000\n"
    "13 10.000000\n",
    "0.400000 3.900000 -44.000000 0.000000 0.500000 0.000000 -1.000000\n"
    "0 0.500000\n1 1.800000\n2 35.000000\n3 -10.000000\n4 -20.000000\n5 -10.000000\n"
    "6 60.000000\n7 10.000000\n8 15.000000\n9 45.000000\n10 20.000000\n11 50.000000\n"
    "12 -30.000000\n13 40.000000\n",
};
inline const char* const KeyFileNames[] = {"wave.pos", "bow.pos", "jump.pos"};
