#include "figure/figure_nodes.h"

#include <iterator>

// Every node takes the frame in which its primitive is drawn (see FigureView's drawing
// steps), so a joint's turn is its node's rotation. The pelvis is the root of the figure:
// the torso turns on it and the legs hang from it, as Torso Twist turns the torso, head and
// arms and leaves the pelvis and legs where they are. The neck's length is the neck mesh's
// scale, so the head hangs from a joint node of its own at the neck's frame.
// clang-format off
const SceneNode FigureNodes[] = {
    // name               parent  primitive  shows
    {"ground",            -1,     0,         true},   // 0
    {"pelvis",            -1,     22,        true},   // 1
    {"torso",             1,      1,         true},   // 2
    {"shoulders",         2,      2,         true},   // 3
    {"neck_joint",        2,      3,         false},  // 4
    {"neck",              4,      3,         true},   // 5
    {"head",              4,      4,         true},   // 6
    {"head_post",         6,      5,         true},   // 7
    {"hat",               6,      6,         true},   // 8
    {"left_eye",          6,      7,         true},   // 9
    {"right_eye",         6,      8,         true},   // 10
    {"mouth",             6,      9,         true},   // 11
    {"left_shoulder",     2,      10,        true},   // 12
    {"left_upper_arm",    12,     11,        true},   // 13
    {"left_elbow",        13,     12,        true},   // 14
    {"left_lower_arm",    14,     13,        true},   // 15
    {"left_hand",         15,     14,        true},   // 16
    {"left_thumb",        16,     15,        true},   // 17
    {"right_shoulder",    2,      16,        true},   // 18
    {"right_upper_arm",   18,     17,        true},   // 19
    {"right_elbow",       19,     18,        true},   // 20
    {"right_lower_arm",   20,     19,        true},   // 21
    {"right_hand",        21,     20,        true},   // 22
    {"right_thumb",       22,     21,        true},   // 23
    {"left_upper_leg",    1,      23,        true},   // 24
    {"left_knee",         24,     24,        true},   // 25
    {"left_lower_leg",    24,     25,        true},   // 26
    {"left_foot",         26,     26,        true},   // 27
    {"right_upper_leg",   1,      27,        true},   // 28
    {"right_knee",        28,     28,        true},   // 29
    {"right_lower_leg",   28,     29,        true},   // 30
    {"right_foot",        30,     30,        true},   // 31
};
// clang-format on

const int FigureNodeCount = static_cast<int>(std::size(FigureNodes));
