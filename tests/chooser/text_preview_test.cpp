// The chooser's text preview, made from a descriptor: what of a file shows as text, and
// what shows as the chooser's large "?".
#include "chooser/text_preview.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <string>

TEST(TextPreview, ShowsTheStartOfATextFileAndAQuestionMarkForAnythingElse) {
  // clang-format off
  const struct { std::string content; bool printable; std::string shown; } cases[] = {
      {"0.2 3.14 -50 0 0 0 0\n0 0\n",         true,  "0.2 3.14 -50 0 0 0 0\n0 0\n"},
      {"tabs\tand\r\nlines\n",                true,  "tabs\tand\r\nlines\n"},
      {"h\xc3\xa9llo \xe2\x82\xac",           true,  "h\xc3\xa9llo \xe2\x82\xac"},
      {std::string("text\0\x01\x02", 7),      true,  "text"},  // shown up to a zero byte
      {std::string(3000, 'x'),                true,  std::string(textPreviewBytes, 'x')},
      {std::string(2046, 'x') + "\xc3\xa9",   true,  std::string(2046, 'x')},  // cut sequence dropped
      {"BM\x36\xf9\x15\x00",                  false, ""},
      {"bell\a",                              false, ""},
      {"\xff\xfe text",                       false, ""},
      {"a\xc3(",                              false, ""},  // a broken sequence
      {std::string("\0text", 5),              false, ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content.substr(0, 40));
    const int fd = memfd_create("file", MFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, c.content.data(), c.content.size()),
              static_cast<ssize_t>(c.content.size()));
    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    const std::unique_ptr<TextPreview> preview(ReadTextPreview(fd, 137, 205, 10));
    close(fd);
    EXPECT_EQ(preview->printable(), c.printable);
    if (c.printable) {
      EXPECT_EQ(preview->text(), c.shown);
    }
    EXPECT_EQ(preview->w(), 137);
    EXPECT_EQ(preview->h(), 205);
    // The chooser shows only a picture with some data.
    EXPECT_GT(preview->count(), 0);
  }
}
