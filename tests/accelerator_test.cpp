// The key combinations the shortcut is bound with, read once for the X grab
// and the desktop portal.
#include <gtest/gtest.h>

#include "platform/accelerator.h"

using namespace corvane;

TEST(Accelerator, ModifiersAndKey) {
  struct Case {
    const char* text;
    const char* read;  // "csas:key" (control, shift, alt, super), or the error
  };
  const Case cases[] = {
      {"CmdOrCtrl+Shift+C", "cs..:c"},
      {"commandorcontrol+ALT+F4", "c.a.:F4"},
      {"Super+space", "...s:space"},
      {"Cmd+Option+Meta+x", "..as:x"},
      {"Control+Q", "c...:q"},
      {"C", "....:c"},
      {"Hyper+C", "unknown modifier \"Hyper\""},
      {"Ctrl+", "no key in \"Ctrl+\""},
      {"", "no key in \"\""},
      {"Ctrl++", "no key in \"Ctrl++\""},
  };
  for (const Case& c : cases) {
    auto a = parse_accelerator(c.text);
    std::string read = a ? std::string(a->control ? "c" : ".") + (a->shift ? "s" : ".") + (a->alt ? "a" : ".") +
                               (a->super ? "s" : ".") + ":" + a->key
                         : a.error();
    EXPECT_EQ(read, c.read) << c.text;
  }
}
