/*
 * Flattens a position record into a list of numbers that can be tweened, and turns such a list,
 * tweened or not, back into a pose.
 */
#include "render/key_poses.h"

#include "formats/position_file.h"

std::vector<double> KeyNumbers(const PositionRecord& record, const float* camera) {
  Pose pose = StartingPose();
  ApplyPositionRecord(record, &pose);
  // The camera comes from the record, not from pose, so that the position file's rule is applied
  // to it after tweening, in PoseOfNumbers.
  std::vector<double> numbers(record.camera, record.camera + 7);
  if (camera) {
    const int places[6] = {0, 1, 2, 4, 5, 6};
    for (int i = 0; i < 6; i++) numbers[places[i]] = camera[i];
  }
  numbers.insert(numbers.end(), pose.controls, pose.controls + FigureControlCount);
  return numbers;
}

Pose PoseOfNumbers(const std::vector<double>& numbers) {
  Pose pose = StartingPose();
  PositionRecord record;
  for (int i = 0; i < 7; i++) record.camera[i] = static_cast<float>(numbers[i]);
  ApplyPositionRecord(record, &pose);
  // Kept in double, so that a tween's numbers reach the figure as computed.
  for (int i = 0; i < FigureControlCount; i++) pose.controls[i] = numbers[7 + i];
  return pose;
}

Pose KeyedPose(const std::vector<TweenKey>& keys, Interpolation interpolation, int frame) {
  return PoseOfNumbers(TweenAt(keys, interpolation, frame));
}
