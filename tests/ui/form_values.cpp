// Prints the window's description as shell assignments, for the window
// tests that look at the real program on an X server:
//   eval "$(form_values)"
#include <cstdio>

#include "form/form.h"

int main() {
  const form::Window& w = form::kWindow;
  const form::Rect& edit1 = form::kControls[form::kFieldIndices[0]].rect;
  const form::Rect& answer = form::kControls[form::kAnswerIndex].rect;
  std::printf("FORM_X=%d\nFORM_Y=%d\nFORM_WIDTH=%d\nFORM_HEIGHT=%d\n", w.designed_position.x, w.designed_position.y,
              w.client_size.width, w.client_size.height);
  std::printf("FORM_BACKGROUND=%02X%02X%02X\n", static_cast<unsigned>(w.background.red),
              static_cast<unsigned>(w.background.green), static_cast<unsigned>(w.background.blue));
  // A point inside Edit1, clear of its border.
  std::printf("EDIT1_INSIDE_X=%d\nEDIT1_INSIDE_Y=%d\n", edit1.left + edit1.width / 2, edit1.top + edit1.height / 2);
  // The answer label's corner, and the height of its four lines.
  std::printf("ANSWER_LEFT=%d\nANSWER_TOP=%d\nANSWER_HEIGHT=%d\n", answer.left, answer.top,
              4 * form::kAnswerFont.cell_height);
  return 0;
}
