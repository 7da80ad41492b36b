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
// The same picture is also written as a greyscale PNG at any size, for the
// icon theme that menus and docks read; at 32 x 32 its pixels are exactly
// those of the header, so the menu shows the picture the window shows.
//
// For Windows the picture goes into an icon file with one image for each
// size the shell asks for (16 to 256 pixels), each 8 bits per pixel on a
// palette of the 256 grey tones, with an all-opaque mask.
//
// Usage: make_icon OUTPUT.h
//        make_icon --png SIZE OUTPUT.png
//        make_icon --ico OUTPUT.ico

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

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

// Grey level of pixel (x, y) of the picture drawn size pixels wide. The
// picture is defined on 32 units; a larger size samples it more finely.
unsigned char GreyLevel(int size, int x, int y) {
  const double unit = static_cast<double>(kSize) / size;
  double sum = 0.0;
  for (int j = 0; j < kSamples; ++j) {
    for (int i = 0; i < kSamples; ++i) {
      sum += Picture({(x + (i + 0.5) / kSamples) * unit, (y + (j + 0.5) / kSamples) * unit});
    }
  }
  const long level = std::lround(sum / (kSamples * kSamples));
  return static_cast<unsigned char>(level < 0 ? 0 : level > 255 ? 255 : level);
}

// ---- A minimal PNG writer: 8-bit greyscale, the image data in stored
// (uncompressed) deflate blocks, which every PNG reader accepts.

std::uint32_t Crc32(const unsigned char* data, std::size_t length, std::uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t n = 0; n < length; ++n) {
    crc ^= data[n];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBigEndian32(std::vector<unsigned char>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

void PutChunk(std::vector<unsigned char>& out, const char type[4], const std::vector<unsigned char>& data) {
  PutBigEndian32(out, static_cast<std::uint32_t>(data.size()));
  std::vector<unsigned char> typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  PutBigEndian32(out, Crc32(typed.data(), typed.size()));
}

std::vector<unsigned char> Png(int size) {
  // Each row is a filter byte (0, none) followed by its grey levels.
  std::vector<unsigned char> raw;
  for (int y = 0; y < size; ++y) {
    raw.push_back(0);
    for (int x = 0; x < size; ++x) raw.push_back(GreyLevel(size, x, y));
  }
  std::vector<unsigned char> zlib = {0x78, 0x01};
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (unsigned char byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
    zlib.push_back(at + length == raw.size() ? 1 : 0);  // last block?
    zlib.push_back(static_cast<unsigned char>(length));
    zlib.push_back(static_cast<unsigned char>(length >> 8));
    zlib.push_back(static_cast<unsigned char>(~length));
    zlib.push_back(static_cast<unsigned char>(~length >> 8));
    zlib.insert(zlib.end(), raw.begin() + at, raw.begin() + at + length);
  }
  PutBigEndian32(zlib, (b << 16) | a);

  std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header;
  PutBigEndian32(header, static_cast<std::uint32_t>(size));
  PutBigEndian32(header, static_cast<std::uint32_t>(size));
  header.insert(header.end(), {8, 0, 0, 0, 0});  // depth 8, greyscale, deflate, no filter set, no interlace
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", zlib);
  PutChunk(png, "IEND", {});
  return png;
}

int WritePng(const char* size_text, const char* path) {
  char* end = nullptr;
  const long size = std::strtol(size_text, &end, 10);
  if (*end != '\0' || size < 1 || size > 1024) {
    std::fprintf(stderr, "make_icon: bad size %s\n", size_text);
    return 2;
  }
  const std::vector<unsigned char> png = Png(static_cast<int>(size));
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", path);
    return 1;
  }
  const bool written = std::fwrite(png.data(), 1, png.size(), out) == png.size();
  return std::fclose(out) == 0 && written ? 0 : 1;
}

// ---- An icon file of greyscale device-independent bitmaps.

void PutLittleEndian16(std::vector<unsigned char>& out, std::uint32_t value) {
  out.push_back(static_cast<unsigned char>(value));
  out.push_back(static_cast<unsigned char>(value >> 8));
}

void PutLittleEndian32(std::vector<unsigned char>& out, std::uint32_t value) {
  PutLittleEndian16(out, value & 0xFFFF);
  PutLittleEndian16(out, value >> 16);
}

// One image: the bitmap header (its height counts the picture and the mask),
// the grey palette, the rows bottom-up, then the mask, every row padded to
// four bytes.
std::vector<unsigned char> IconImage(int size) {
  std::vector<unsigned char> image;
  const auto side = static_cast<std::uint32_t>(size);
  PutLittleEndian32(image, 40);
  PutLittleEndian32(image, side);
  PutLittleEndian32(image, 2 * side);
  PutLittleEndian16(image, 1);  // planes
  PutLittleEndian16(image, 8);  // bits per pixel
  PutLittleEndian32(image, 0);  // no compression
  const std::size_t pixel_row = (static_cast<std::size_t>(size) + 3) / 4 * 4;
  const std::size_t mask_row = (static_cast<std::size_t>(size) + 31) / 32 * 4;
  PutLittleEndian32(image, static_cast<std::uint32_t>((pixel_row + mask_row) * side));
  PutLittleEndian32(image, 0);
  PutLittleEndian32(image, 0);
  PutLittleEndian32(image, 256);  // colours used
  PutLittleEndian32(image, 0);
  for (int grey = 0; grey < 256; ++grey) {
    const auto g = static_cast<unsigned char>(grey);
    image.insert(image.end(), {g, g, g, 0});
  }
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) image.push_back(GreyLevel(size, x, y));
    image.resize(image.size() + pixel_row - static_cast<std::size_t>(size), 0);
  }
  image.resize(image.size() + mask_row * side, 0);  // every pixel opaque
  return image;
}

int WriteIco(const char* path) {
  constexpr int kIcoSizes[] = {16, 20, 24, 32, 40, 48, 64, 256};
  constexpr std::size_t kCount = std::size(kIcoSizes);
  std::vector<unsigned char> file;
  PutLittleEndian16(file, 0);
  PutLittleEndian16(file, 1);  // an icon
  PutLittleEndian16(file, kCount);
  std::vector<unsigned char> images;
  const std::size_t first_offset = 6 + 16 * kCount;
  for (const int size : kIcoSizes) {
    const std::vector<unsigned char> image = IconImage(size);
    file.push_back(static_cast<unsigned char>(size == 256 ? 0 : size));  // 0 stands for 256
    file.push_back(static_cast<unsigned char>(size == 256 ? 0 : size));
    file.push_back(0);  // 256 colours or more
    file.push_back(0);
    PutLittleEndian16(file, 1);
    PutLittleEndian16(file, 8);
    PutLittleEndian32(file, static_cast<std::uint32_t>(image.size()));
    PutLittleEndian32(file, static_cast<std::uint32_t>(first_offset + images.size()));
    images.insert(images.end(), image.begin(), image.end());
  }
  file.insert(file.end(), images.begin(), images.end());
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", path);
    return 1;
  }
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  return std::fclose(out) == 0 && written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--png") return WritePng(argv[2], argv[3]);
  if (argc == 3 && std::string(argv[1]) == "--ico") return WriteIco(argv[2]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon OUTPUT.h\n       make_icon --png SIZE OUTPUT.png\n       make_icon --ico OUTPUT.ico\n");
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
    for (int x = 0; x < kSize; ++x) std::fprintf(out, " %d,", GreyLevel(kSize, x, y));
    std::fprintf(out, "\n");
  }
  std::fprintf(out, "};\n\n}  // namespace ui\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
