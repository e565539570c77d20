// Stands in for the File commands' modal dialogs while it lives: records what the
// commands asked and said, and answers the file chooser with a set path or a cancel.
#pragma once

#include <string>
#include <vector>

#include "app/user_dialogs.h"

class FakeDialogs {
 public:
  FakeDialogs() : savedChooser_(chooseFile), savedAlert_(showAlert) {
    current_ = this;
    chooseFile = Choose;
    showAlert = Alert;
  }
  ~FakeDialogs() {
    chooseFile = savedChooser_;
    showAlert = savedAlert_;
    current_ = nullptr;
  }

  // What the chooser returns: the path, or null (a cancel) while answerIsCancel holds.
  std::string answer;
  bool answerIsCancel = true;
  // Runs inside the chooser, to see the state a command set up before asking.
  void (*duringChooser)() = nullptr;

  std::vector<std::string> titles;
  std::vector<std::string> patterns;
  std::vector<std::string> alerts;

 private:
  static const char* Choose(const char* title, const char* pattern) {
    current_->titles.push_back(title);
    current_->patterns.push_back(pattern);
    if (current_->duringChooser) current_->duringChooser();
    return current_->answerIsCancel ? nullptr : current_->answer.c_str();
  }
  static void Alert(const char* message) { current_->alerts.push_back(message); }

  static inline FakeDialogs* current_ = nullptr;
  const char* (*savedChooser_)(const char*, const char*);
  void (*savedAlert_)(const char*);
};
