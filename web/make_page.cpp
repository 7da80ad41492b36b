// Writes the page's HTML and stylesheet from the window's description, at
// build time, on the build machine:
//
//   make_page WEB_DIR OUT_DIR
//
// reads the templates WEB_DIR/index.html, WEB_DIR/style.css and
// WEB_DIR/manifest.webmanifest and writes them filled in to OUT_DIR, with
// OUT_DIR/form.json (the
// description for the page's tests and benchmark; the page does not load it).
//
// Generated rather than checked: a check would leave every place, size and
// text written twice, once in the description and once in the page, and
// only catch the two drifting apart; generated, the page cannot differ from
// the window. The templates keep what is the page's own (its structure, the
// look of the fields and the box, the faces to fall back on, any scaling of
// the whole form); each {{name}} in them is replaced by the description's
// piece of that name, and a name the generator does not know stops it.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "form/form.h"

namespace {

std::string Html(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c; break;
    }
  }
  return out;
}

std::string Json(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(byte));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// What the page is for, in the heading's own words: the heading without
// the colon that leads into the equations below it.
std::string HeadingSummary() {
  std::string_view text = form::kControls[form::kHeadingIndex].text;
  if (!text.empty() && text.back() == ':') text.remove_suffix(1);
  return std::string(text);
}

std::string Css(form::Rgb rgb) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", static_cast<unsigned>(rgb.red), static_cast<unsigned>(rgb.green),
                static_cast<unsigned>(rgb.blue));
  return hex;
}

// A length of the design in the form's pixels, var(--px) in the stylesheet:
// one CSS pixel on a desktop, more on a phone, so that the whole form grows
// by one factor.
std::string Px(int value) { return "calc(" + std::to_string(value) + " * var(--px))"; }

// The element of each control. Labels: the answer is an <output> that
// announces its changes, the wrapping label (the program's statement at the
// top) the page's heading, the others spans.
// Tab stops carry their place in the cycle (data-tab), fields the index of
// their coefficient (data-field), for the page's script.
std::string Element(std::size_t index) {
  const form::Control& c = form::kControls[index];
  std::string common = "id=\"" + Html(c.name) + "\"";
  if (c.tab_position) common += " data-tab=\"" + std::to_string(*c.tab_position) + "\"";
  if (!c.accessible_name.empty()) common += " aria-label=\"" + Html(c.accessible_name) + "\"";
  if (!c.accessible_description.empty()) common += " aria-description=\"" + Html(c.accessible_description) + "\"";
  if (c.hidden_from_assistive_technology) common += " aria-hidden=\"true\"";
  std::ostringstream out;
  switch (c.kind) {
    case form::Kind::kLabel: {
      const char* tag = c.live ? "output" : c.word_wrap ? "h1" : "span";
      // "lines": breaks only where its text has a line break.
      out << '<' << tag << ' ' << common << " class=\"label" << (!c.word_wrap || c.live ? " lines" : "") << '"'
          << (c.live ? " aria-live=\"polite\"" : "") << '>' << Html(c.text) << "</" << tag << '>';
      break;
    }
    case form::Kind::kField: {
      std::size_t coefficient = 0;
      while (form::kFieldIndices[coefficient] != index) ++coefficient;
      out << "<input " << common << " data-field=\"" << coefficient
          << "\" class=\"field\" type=\"text\" autocomplete=\"off\" spellcheck=\"false\">";
      break;
    }
    case form::Kind::kButton:
      out << "<button " << common << " type=\"button\">" << Html(c.text) << "</button>";
      break;
  }
  return out.str();
}

std::string Controls() {
  std::string out;
  for (std::size_t i = 0; i < form::kControlCount; ++i) out += Element(i) + "\n";
  out.pop_back();
  return out;
}

// The declarations a font role adds to the window font.
std::string FontRules(form::FontRole role) {
  const form::Font& font = form::FontOf(role);
  const form::Font& window = form::kWindowFont;
  std::string out;
  if (font.character_height != window.character_height) out += "font-size:" + Px(font.character_height) + ";";
  if (font.cell_height != window.cell_height) out += "line-height:" + Px(font.cell_height) + ";";
  if (font.bold) out += "font-weight:bold;";
  if (font.italic) out += "font-style:italic;";
  return out;
}

// The window font, the client area, and every control's place, size, font
// and colours, one rule each. Labels that size themselves get no width and
// no height, a label that keeps its width no height; the rest keep their
// rectangles.
std::string Layout() {
  std::ostringstream out;
  const form::Window& w = form::kWindow;
  out << "body{font-size:" << Px(form::kWindowFont.character_height)
      << ";line-height:" << Px(form::kWindowFont.cell_height) << "}\n";
  out << '#' << w.name << "{width:" << Px(w.client_size.width) << ";height:" << Px(w.client_size.height)
      << ";background:" << Css(w.background) << "}\n";
  for (const form::Control& c : form::kControls) {
    std::string rule = "left:" + Px(c.rect.left) + ";top:" + Px(c.rect.top) + ";";
    if (c.sizing != form::Sizing::kWidthAndHeight) rule += "width:" + Px(c.rect.width) + ";";
    if (c.sizing == form::Sizing::kFixed) rule += "height:" + Px(c.rect.height) + ";";
    rule += FontRules(c.font);
    if (c.text_colour) rule += "color:" + Css(*c.text_colour) + ";";
    if (c.background) rule += "background:" + Css(*c.background) + ";";
    rule.pop_back();
    out << '#' << c.name << '{' << rule << "}\n";
  }
  std::string text = out.str();
  text.pop_back();
  return text;
}

// --------------------------------------------- the description as JSON

std::string JsonRect(const form::Rect& r) {
  return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.width) + "," +
         std::to_string(r.height) + "]";
}

std::string JsonColour(const std::optional<form::Rgb>& rgb) {
  if (!rgb) return "null";
  return "[" + std::to_string(rgb->red) + "," + std::to_string(rgb->green) + "," + std::to_string(rgb->blue) + "]";
}

std::string JsonFont(const form::Font& f) {
  return std::string("{\"size\":") + std::to_string(f.character_height) + ",\"cell\":" +
         std::to_string(f.cell_height) + ",\"bold\":" + (f.bold ? "true" : "false") +
         ",\"italic\":" + (f.italic ? "true" : "false") + "}";
}

std::string Description() {
  const form::Window& w = form::kWindow;
  std::ostringstream out;
  out << "{\n\"window\":{\"name\":" << Json(w.name) << ",\"title\":" << Json(w.title) << ",\"position\":["
      << w.designed_position.x << "," << w.designed_position.y << "],\"client\":[" << w.client_size.width << ","
      << w.client_size.height << "],\"background\":" << JsonColour(w.background) << ",\"face\":" << Json(w.face)
      << ",\"font\":" << JsonFont(form::kWindowFont) << "},\n";
  out << "\"box\":{\"caption\":" << Json(form::kDataErrorBox.caption) << ",\"text\":" << Json(form::kDataErrorBox.text)
      << ",\"button\":" << Json(form::kDataErrorBox.button) << "},\n";
  out << "\"controls\":[\n";
  for (std::size_t i = 0; i < form::kControlCount; ++i) {
    const form::Control& c = form::kControls[i];
    const char* kind = c.kind == form::Kind::kLabel ? "label" : c.kind == form::Kind::kField ? "field" : "button";
    const char* sizing = c.sizing == form::Sizing::kFixed            ? "fixed"
                         : c.sizing == form::Sizing::kWidthAndHeight ? "widthAndHeight"
                                                                     : "heightOnly";
    out << "{\"name\":" << Json(c.name) << ",\"kind\":\"" << kind << "\",\"rect\":" << JsonRect(c.rect)
        << ",\"text\":" << Json(c.text) << ",\"font\":" << JsonFont(form::FontOf(c.font))
        << ",\"colour\":" << JsonColour(c.text_colour) << ",\"background\":" << JsonColour(c.background)
        << ",\"sizing\":\"" << sizing << "\",\"tab\":" << (c.tab_position ? std::to_string(*c.tab_position) : "null")
        << ",\"accessibleName\":" << Json(c.accessible_name) << "}" << (i + 1 < form::kControlCount ? ",\n" : "\n");
  }
  out << "]\n}\n";
  return out.str();
}

// ------------------------------------------------------------ templates

// Each {{name}} becomes pieces[name]; false, with a message, for an
// unknown or unclosed name.
bool Fill(const std::string& text, const std::map<std::string, std::string>& pieces, const char* file,
          std::string& out) {
  std::size_t at = 0;
  for (std::size_t open; (open = text.find("{{", at)) != std::string::npos;) {
    const std::size_t close = text.find("}}", open);
    if (close == std::string::npos) {
      std::fprintf(stderr, "make_page: %s: an unclosed {{\n", file);
      return false;
    }
    const std::string name = text.substr(open + 2, close - open - 2);
    const auto piece = pieces.find(name);
    if (piece == pieces.end()) {
      std::fprintf(stderr, "make_page: %s: no piece named {{%s}}\n", file, name.c_str());
      return false;
    }
    out.append(text, at, open - at);
    out += piece->second;
    at = close + 2;
  }
  out.append(text, at, std::string::npos);
  return true;
}

bool Read(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_page WEB_DIR OUT_DIR\n");
    return 2;
  }
  const std::string in = argv[1];
  const std::string out = argv[2];
  const std::map<std::string, std::string> pieces = {
      {"title", Html(form::kWindow.title)},
      {"window", Html(form::kWindow.name)},
      {"controls", Controls()},
      {"box_caption", Html(form::kDataErrorBox.caption)},
      {"box_button", Html(form::kDataErrorBox.button)},
      {"face", std::string(form::kWindow.face)},
      {"narrow_fallback", std::string(form::kWindow.narrow_fallback)},
      {"layout", Layout()},
      {"form_width", std::to_string(form::kWindow.client_size.width)},
      {"form_height", std::to_string(form::kWindow.client_size.height)},
      {"background", Css(form::kWindow.background)},
      {"description", Html(HeadingSummary())},
      {"title_json", Json(form::kWindow.title)},
      {"description_json", Json(HeadingSummary())},
  };
  for (const char* name : {"index.html", "style.css", "manifest.webmanifest"}) {
    std::string text;
    std::string filled;
    if (!Read(in + "/" + name, text)) {
      std::fprintf(stderr, "make_page: cannot read %s/%s\n", in.c_str(), name);
      return 1;
    }
    if (!Fill(text, pieces, name, filled)) return 1;
    if (!Write(out + "/" + name, filled)) {
      std::fprintf(stderr, "make_page: cannot write %s/%s\n", out.c_str(), name);
      return 1;
    }
  }
  if (!Write(out + "/form.json", Description())) {
    std::fprintf(stderr, "make_page: cannot write %s/form.json\n", out.c_str());
    return 1;
  }
  return 0;
}
