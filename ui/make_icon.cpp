// Draws the program's icon: 32 x 32 pixels, 256 grey tones, no transparency.
// A light-grey disc on a horizontal gradient from black (left) to white
// (right), and on the disc a black triangle holding a white exclamation mark.
//
// Every pixel is the average of 8 x 8 samples of the picture, so the edges
// of the disc and the triangle are smoothed. The result is a C++ header with
// the 32 x 32 grey levels, one byte a pixel (256 grey tones, no alpha); the
// program builds its icon image straight from it, so that showing the icon
// at start-up decodes no image file and loads no image plugin.
//
// Usage: make_icon OUTPUT.h

#include <cmath>
#include <cstdio>

namespace {

constexpr int kSize = 32;
constexpr int kSamples = 8;  // per axis and pixel

constexpr double kDiscCentreX = 16.0;
constexpr double kDiscCentreY = 16.0;
constexpr double kDiscRadius = 14.5;
constexpr double kDiscGrey = 200.0;

struct Point {
  double x;
  double y;
};
constexpr Point kTriangle[3] = {{16.0, 5.5}, {5.5, 25.0}, {26.5, 25.0}};

// Positive when p lies to the left of the directed edge a -> b.
double Side(Point a, Point b, Point p) {
  return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

bool InTriangle(Point p) {
  const double s0 = Side(kTriangle[0], kTriangle[1], p);
  const double s1 = Side(kTriangle[1], kTriangle[2], p);
  const double s2 = Side(kTriangle[2], kTriangle[0], p);
  return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
}

// The exclamation mark: a bar that narrows towards its foot, and a dot.
bool InExclamationMark(Point p) {
  if (p.y >= 11.0 && p.y <= 19.5) {
    const double half_width = 1.6 - 0.6 * (p.y - 11.0) / 8.5;
    return std::fabs(p.x - 16.0) <= half_width;
  }
  const double dx = p.x - 16.0;
  const double dy = p.y - 22.2;
  return dx * dx + dy * dy <= 1.45 * 1.45;
}

// Grey level of the picture at a point, 0 black to 255 white.
double Picture(Point p) {
  const double dx = p.x - kDiscCentreX;
  const double dy = p.y - kDiscCentreY;
  if (dx * dx + dy * dy > kDiscRadius * kDiscRadius) {
    return 255.0 * p.x / kSize;
  }
  if (!InTriangle(p)) return kDiscGrey;
  return InExclamationMark(p) ? 255.0 : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon OUTPUT.h\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  std::fprintf(out,
               "// Drawn by make_icon at build time: the icon's grey levels, row by row.\n"
               "#pragma once\n\nnamespace ui {\n\ninline constexpr int kIconSize = %d;\n"
               "inline constexpr unsigned char kIconGreyLevels[%d * %d] = {\n",
               kSize, kSize, kSize);
  for (int y = 0; y < kSize; ++y) {
    std::fprintf(out, "   ");
    for (int x = 0; x < kSize; ++x) {
      double sum = 0.0;
      for (int j = 0; j < kSamples; ++j) {
        for (int i = 0; i < kSamples; ++i) {
          sum += Picture({x + (i + 0.5) / kSamples, y + (j + 0.5) / kSamples});
        }
      }
      const long level = std::lround(sum / (kSamples * kSamples));
      std::fprintf(out, " %ld,", level < 0 ? 0 : level > 255 ? 255 : level);
    }
    std::fprintf(out, "\n");
  }
  std::fprintf(out, "};\n\n}  // namespace ui\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
