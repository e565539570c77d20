/*
 * Builds the whole file as text in memory and then hands it to SaveFile in one go. WriteJointsFile
 * turns each record into two entries, an image and an annotation, which share the id frame + 1 so
 * that a reader can pair them. The single category names the joints in the order of FigureJoints,
 * and the bone numbers count along that same order.
 */
#include "formats/joints_file.h"

#include <nlohmann/json.hpp>

#include <string>

#include "saving/save_file.h"

namespace {

using nlohmann::ordered_json;

// The bones between the joints, by their numbers from 1 as COCO's skeleton gives them.
const int Bones[][2] = {{1, 2}, {2, 3},  {2, 4},   {4, 5},   {5, 6},  {2, 7},   {7, 8},
                        {8, 9}, {1, 10}, {10, 11}, {11, 12}, {1, 13}, {13, 14}, {14, 15}};

ordered_json Category() {
  // A keypoint has no name of its own in an annotation, only its place in the list, so
  // record.joints must run in the order of these names.
  ordered_json names = ordered_json::array();
  for (const FigureJoint& joint : FigureJoints) names.push_back(joint.name);
  ordered_json skeleton = ordered_json::array();
  for (const auto& bone : Bones) skeleton.push_back({bone[0], bone[1]});
  return {{"id", 1}, {"name", "figure"}, {"keypoints", names}, {"skeleton", skeleton}};
}

ordered_json Annotation(const JointsRecord& record) {
  ordered_json keypoints = ordered_json::array();
  ordered_json depth = ordered_json::array();
  ordered_json model = ordered_json::array();
  int labelled = 0;
  for (const PictureJoint& joint : record.joints) {
    const bool outside = joint.visibility == JointVisibility::Outside;
    // COCO puts a joint that is not labelled at 0, 0.
    keypoints.push_back(outside ? 0.0 : joint.x);
    keypoints.push_back(outside ? 0.0 : joint.y);
    keypoints.push_back(static_cast<int>(joint.visibility));
    labelled += outside ? 0 : 1;
    // Depth and model position are written for joints outside the picture too; only x and y are
    // zeroed.
    depth.push_back(joint.depth);
    model.push_back({joint.model[0], joint.model[1], joint.model[2]});
  }
  // Frame 0 gets id 1, and image_id must stay equal to the id WriteJointsFile gives the image.
  return {{"id", record.frame + 1}, {"image_id", record.frame + 1},
          {"category_id", 1},       {"num_keypoints", labelled},
          {"keypoints", keypoints}, {"depth", depth},
          {"model", model}};
}

// The items of a list, one a line.
std::string Lines(const std::vector<ordered_json>& items) {
  std::string text;
  // Two items give "\n  A,\n  B"; none give an empty text, so the list closes as []. Without an
  // indent argument dump() puts an item on one line.
  for (std::size_t i = 0; i < items.size(); i++) text += (i ? ",\n  " : "\n  ") + items[i].dump();
  return text;
}

}  // namespace

bool WriteJointsFile(const char* path, int width, int height,
                     const std::vector<JointsRecord>& records) {
  std::vector<ordered_json> images;
  std::vector<ordered_json> annotations;
  for (const JointsRecord& record : records) {
    images.push_back({{"id", record.frame + 1},
                      {"file_name", record.picture},
                      {"width", width},
                      {"height", height},
                      {"frame", record.frame}});
    annotations.push_back(Annotation(record));
  }
  // A record a line: a file of a million frames stays easy to look through.
  const std::string text = "{\"images\": [" + Lines(images) + "],\n \"annotations\": [" +
                           Lines(annotations) + "],\n \"categories\": [" + Category().dump() +
                           "]}\n";
  return SaveFile(path, [&](FILE* out) {
    std::fwrite(text.data(), 1, text.size(), out);
    return true;
  });
}
