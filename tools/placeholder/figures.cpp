#include "tools/placeholder/figures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

struct Rgb {
  int r, g, b;
};
struct Pt {
  double x, y;
};

Rgb Shade(Rgb c, double f) {
  return {std::clamp(static_cast<int>(c.r * f), 0, 255), std::clamp(static_cast<int>(c.g * f), 0, 255),
          std::clamp(static_cast<int>(c.b * f), 0, 255)};
}
Rgb Mix(Rgb a, Rgb b, double t) {
  return {static_cast<int>(a.r + (b.r - a.r) * t), static_cast<int>(a.g + (b.g - a.g) * t),
          static_cast<int>(a.b + (b.b - a.b) * t)};
}

constexpr Rgb kWhite = {250, 250, 250};
constexpr Rgb kInk = {24, 20, 28};  // outlines: dark, never the black colour key

// Paints inside one cell, in the cell's own coordinates (pixel centres at +0.5), and remembers what it painted so
// that the figure can be outlined. Nothing is painted outside the cell.
class Canvas {
 public:
  Canvas(PlaceholderRaster& raster, const PlaceholderRect& cell)
      : r_(raster), c_(cell), mask_(static_cast<std::size_t>(std::max(cell.w, 0)) * std::max(cell.h, 0), 0) {}
  double W() const { return c_.w; }
  double H() const { return c_.h; }
  // Moves everything painted from now on `rows` down the cell (up when negative).
  void Shift(int rows) { shift_ = rows; }
  // The lowest row of the cell painted so far, or -1.
  int LowestPainted() const {
    for (int y = c_.h - 1; y >= 0; --y) {
      for (int x = 0; x < c_.w; ++x) {
        if (Painted(x, y)) return y;
      }
    }
    return -1;
  }

  void Put(int x, int y, Rgb colour) {
    y += shift_;
    if (x < 0 || y < 0 || x >= c_.w || y >= c_.h) return;
    const int rx = c_.x + x, ry = c_.y + y;
    if (rx < 0 || ry < 0 || rx >= r_.width || ry >= r_.height) return;
    std::uint8_t* p = r_.rgb.data() + (static_cast<std::size_t>(ry) * r_.width + rx) * 3;
    // Pure black is the colour key: a painted pixel is never that.
    const Rgb c = colour.r + colour.g + colour.b == 0 ? Rgb{1, 1, 1} : colour;
    p[0] = static_cast<std::uint8_t>(std::clamp(c.r, 0, 255));
    p[1] = static_cast<std::uint8_t>(std::clamp(c.g, 0, 255));
    p[2] = static_cast<std::uint8_t>(std::clamp(c.b, 0, 255));
    mask_[static_cast<std::size_t>(y) * c_.w + x] = 1;
  }
  bool Painted(int x, int y) const {
    return x >= 0 && y >= 0 && x < c_.w && y < c_.h && mask_[static_cast<std::size_t>(y) * c_.w + x] != 0;
  }

  // Every pixel whose centre lies in the box and satisfies `inside`.
  template <class Inside>
  void Area(double x0, double y0, double x1, double y1, Inside inside, Rgb colour) {
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0))), iy0 = std::max(0, static_cast<int>(std::floor(y0)));
    const int ix1 = std::min(c_.w - 1, static_cast<int>(std::ceil(x1))),
              iy1 = std::min(c_.h - 1, static_cast<int>(std::ceil(y1)));
    for (int y = iy0; y <= iy1; ++y) {
      for (int x = ix0; x <= ix1; ++x) {
        if (inside(x + 0.5, y + 0.5)) Put(x, y, colour);
      }
    }
  }
  void Rect(double x0, double y0, double x1, double y1, Rgb colour) {
    Area(
        x0, y0, x1, y1, [&](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }, colour);
  }
  void Ellipse(double cx, double cy, double rx, double ry, Rgb colour) {
    if (rx <= 0 || ry <= 0) return;
    Area(
        cx - rx, cy - ry, cx + rx, cy + ry,
        [&](double x, double y) { return Sq((x - cx) / rx) + Sq((y - cy) / ry) <= 1.0; }, colour);
  }
  void Ring(double cx, double cy, double rx, double ry, double thickness, Rgb colour) {
    const double ix = rx - thickness, iy = ry - thickness;
    Area(
        cx - rx, cy - ry, cx + rx, cy + ry,
        [&](double x, double y) {
          const bool in = Sq((x - cx) / rx) + Sq((y - cy) / ry) <= 1.0;
          const bool hole = ix > 0 && iy > 0 && Sq((x - cx) / ix) + Sq((y - cy) / iy) < 1.0;
          return in && !hole;
        },
        colour);
  }
  // Part of a ring between angles a0 and a1 (degrees, clockwise from the right, y down).
  void Arc(double cx, double cy, double outer, double inner, double a0, double a1, Rgb colour) {
    Area(
        cx - outer, cy - outer, cx + outer, cy + outer,
        [&](double x, double y) {
          const double d = std::hypot(x - cx, y - cy);
          if (d > outer || d < inner) return false;
          double a = std::atan2(y - cy, x - cx) * 180.0 / std::numbers::pi;
          while (a < a0) a += 360.0;
          return a <= a1;
        },
        colour);
  }
  void Polygon(const std::vector<Pt>& pts, Rgb colour) {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const Pt& p : pts) {
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    Area(
        x0, y0, x1, y1,
        [&](double x, double y) {
          bool in = false;
          for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const Pt& a = pts[i];
            const Pt& b = pts[j];
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
          }
          return in;
        },
        colour);
  }
  void Line(double xa, double ya, double xb, double yb, double width, Rgb colour) {
    const double h = width / 2;
    Area(
        std::min(xa, xb) - h, std::min(ya, yb) - h, std::max(xa, xb) + h, std::max(ya, yb) + h,
        [&](double x, double y) {
          const double dx = xb - xa, dy = yb - ya;
          const double len2 = dx * dx + dy * dy;
          const double t = len2 == 0 ? 0 : std::clamp(((x - xa) * dx + (y - ya) * dy) / len2, 0.0, 1.0);
          return Sq(x - (xa + t * dx)) + Sq(y - (ya + t * dy)) <= h * h;
        },
        colour);
  }
  // A star of `points` points between radii `outer` and `inner`, the first point at `turn` degrees.
  void Star(double cx, double cy, double outer, double inner, int points, double turn, Rgb colour) {
    std::vector<Pt> pts;
    for (int i = 0; i < 2 * points; ++i) {
      const double a = (turn + 180.0 * i / points) * std::numbers::pi / 180.0;
      const double rad = i % 2 == 0 ? outer : inner;
      pts.push_back({cx + rad * std::cos(a), cy + rad * std::sin(a)});
    }
    Polygon(pts, colour);
  }
  // A soft disc for additive light: brightest in the middle, down to the key colour at the rim.
  void Glow(double cx, double cy, double rx, double ry, Rgb colour) {
    if (rx <= 0 || ry <= 0) return;
    const int ix0 = std::max(0, static_cast<int>(cx - rx)), iy0 = std::max(0, static_cast<int>(cy - ry));
    const int ix1 = std::min(c_.w - 1, static_cast<int>(cx + rx)), iy1 = std::min(c_.h - 1, static_cast<int>(cy + ry));
    for (int y = iy0; y <= iy1; ++y) {
      for (int x = ix0; x <= ix1; ++x) {
        const double d = std::sqrt(Sq((x + 0.5 - cx) / rx) + Sq((y + 0.5 - cy) / ry));
        if (d >= 1.0) continue;
        const Rgb c = Shade(colour, std::pow(1.0 - d, 1.6));
        if (c.r + c.g + c.b < 24) continue;
        Put(x, y, c);
      }
    }
  }
  // A soft band of light between a third and the whole of the radii, brightest at two thirds; the middle stays the
  // key colour. It never fades below half brightness, so drawn opaque it lightens what it covers, never darkens it.
  void Halo(double cx, double cy, double rx, double ry, Rgb colour) {
    if (rx <= 0 || ry <= 0) return;
    const int ix0 = std::max(0, static_cast<int>(cx - rx)), iy0 = std::max(0, static_cast<int>(cy - ry));
    const int ix1 = std::min(c_.w - 1, static_cast<int>(cx + rx)), iy1 = std::min(c_.h - 1, static_cast<int>(cy + ry));
    for (int y = iy0; y <= iy1; ++y) {
      for (int x = ix0; x <= ix1; ++x) {
        const double d = std::sqrt(Sq((x + 0.5 - cx) / rx) + Sq((y + 0.5 - cy) / ry));
        if (d >= 1.0 || d < 0.35) continue;
        const double peak = 1.0 - std::fabs(d - 0.67) / 0.33;
        Put(x, y, Mix(Shade(colour, 0.5), colour, std::clamp(peak, 0.0, 1.0)));
      }
    }
  }
  // A `width`-pixel rim of `colour` around everything painted so far.
  void Outline(int width, Rgb colour) {
    std::vector<std::uint8_t> grown = mask_;
    for (int y = 0; y < c_.h; ++y) {
      for (int x = 0; x < c_.w; ++x) {
        if (mask_[static_cast<std::size_t>(y) * c_.w + x] != 0) continue;
        bool near = false;
        for (int dy = -width; dy <= width && !near; ++dy) {
          for (int dx = -width; dx <= width && !near; ++dx) near = Painted(x + dx, y + dy);
        }
        if (near) grown[static_cast<std::size_t>(y) * c_.w + x] = 2;
      }
    }
    // The rim lies round what is painted, wherever the shift put it.
    const int shift = shift_;
    shift_ = 0;
    for (int y = 0; y < c_.h; ++y) {
      for (int x = 0; x < c_.w; ++x) {
        if (grown[static_cast<std::size_t>(y) * c_.w + x] == 2) Put(x, y, colour);
      }
    }
    shift_ = shift;
  }

 private:
  static double Sq(double v) { return v * v; }
  PlaceholderRaster& r_;
  PlaceholderRect c_;
  std::vector<std::uint8_t> mask_;
  int shift_ = 0;
};

// ---- Digits for the enemy badges: a 5 x 7 pixel font, scaled ----

// In this font a mirrored digit reads as a mirrored digit, not as another one (a 3 x 5 font turns 5 into 2).
constexpr const char* kDigits[10][7] = {{".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."},
                                        {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},
                                        {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},
                                        {"####.", "....#", "....#", ".###.", "....#", "....#", "####."},
                                        {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},
                                        {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},
                                        {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."},
                                        {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."},
                                        {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},
                                        {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}};
constexpr int kDigitW = 5, kDigitH = 7;

// Width in font pixels of a number's digits with a pixel between them.
int NumberWidth(const std::string& number) { return static_cast<int>(number.size()) * (kDigitW + 1) - 1; }

// The digits of `number`, `scale` pixels a font pixel, from (x, y) in the canvas; mirrored draws them as a mirror
// shows them (each glyph flipped, the order reversed) in the same place.
void DrawNumber(Canvas& k, int x, int y, int scale, const std::string& number, bool mirrored, Rgb colour) {
  const int width = NumberWidth(number);
  for (std::size_t i = 0; i < number.size(); ++i) {
    const int d = number[i] - '0';
    for (int row = 0; row < kDigitH; ++row) {
      for (int col = 0; col < kDigitW; ++col) {
        if (kDigits[d][row][col] != '#') continue;
        int u = static_cast<int>(i) * (kDigitW + 1) + col;
        if (mirrored) u = width - 1 - u;
        k.Rect(x + u * scale, y + row * scale, x + (u + 1) * scale, y + (row + 1) * scale, colour);
      }
    }
  }
}

// ---- The heroes and the people of the story ----

// The stride of a walking figure by its cell: legs together, apart one way, together, apart the other way.
double Stride(int index) {
  static constexpr double kStride[4] = {0, 1, 0, -1};
  return kStride[((index % 4) + 4) % 4];
}

// The first hero going down (its death cells, which stand its middle 78 pixels into the cell): knees bent, the body
// leaning back across the cell, the head low at the right.
void DrawHeroDown(Canvas& k) {
  const double W = k.W(), H = k.H();
  const double s = H / 108.0;
  const Rgb skin = {250, 208, 164}, tunic = {40, 124, 244}, trousers = {40, 48, 112}, hair = {124, 70, 28},
            boots = {110, 62, 30};
  k.Line(W * 0.18, H * 0.93, W * 0.32, H * 0.7, 8 * s, trousers);
  k.Line(W * 0.32, H * 0.7, W * 0.42, H * 0.9, 8 * s, trousers);
  k.Ellipse(W * 0.16, H * 0.95, 6 * s, 4 * s, boots);
  k.Polygon({{W * 0.3, H * 0.28}, {W * 0.78, H * 0.3}, {W * 0.8, H * 0.62}, {W * 0.36, H * 0.72}}, tunic);
  k.Line(W * 0.7, H * 0.35, W * 0.86, H * 0.62, 6 * s, tunic);
  k.Ellipse(W * 0.86, H * 0.24, 12 * s, 10 * s, hair);
  k.Ellipse(W * 0.86, H * 0.3, 9.5 * s, 9 * s, skin);
  k.Line(W * 0.82, H * 0.29, W * 0.9, H * 0.29, 1.5 * s, {24, 20, 28});
  k.Outline(1, {16, 24, 64});
}

void DrawHero(Canvas& k, int hero, int index) {
  if (hero >= 10) {
    DrawHeroDown(k);
    return;
  }
  const double W = k.W(), H = k.H();
  const double s = std::min(H / 108.0, W / 57.0 * 1.2);
  // Wide strike cells stand the hero near their left; the others in their middle.
  const double cx = W > 130 ? W * 0.3 : W / 2;
  const double top = (H - 108 * s) / 2;
  auto X = [&](double u) { return cx + u * s; };
  auto Y = [&](double v) { return top + v * s; };
  const double stride = Stride(index) * 5 * s;
  const Rgb skin = {250, 208, 164}, boots = {110, 62, 30};
  if (hero == 0) {
    const Rgb tunic = {40, 124, 244}, tunic_dark = {26, 78, 170}, trousers = {40, 48, 112}, hair = {124, 70, 28},
              scarf = {255, 206, 40}, metal = {180, 186, 196}, wood = {130, 86, 40};
    k.Line(X(-5), Y(72), X(-5) - stride, Y(98), 8 * s, trousers);
    k.Line(X(5), Y(72), X(5) + stride, Y(98), 8 * s, trousers);
    k.Ellipse(X(-4) - stride, Y(100), 6 * s, 4 * s, boots);
    k.Ellipse(X(6) + stride, Y(100), 6 * s, 4 * s, boots);
    k.Line(X(-9), Y(38), X(-13), Y(62), 6 * s, tunic_dark);
    // The body fills the middle third of the cell's width however wide the cell (the wide and square cells of the
    // strikes, dashes and falls stand the hero in their middle too).
    const double half = std::max(12 * s, W * 0.175);
    k.Polygon({{cx - half, Y(32)}, {cx + half, Y(32)}, {cx + half * 1.1, Y(74)}, {cx - half * 1.1, Y(74)}}, tunic);
    k.Rect(cx - half * 1.08, Y(62), cx + half * 1.08, Y(66), scarf);
    k.Line(X(8), Y(38), X(18), Y(54), 6 * s, tunic_dark);
    k.Line(X(18), Y(57), X(20), Y(32), 3 * s, wood);
    k.Star(X(20), Y(28), 8 * s, 5 * s, 6, -90, metal);
    k.Ellipse(X(18), Y(55), 3.5 * s, 3.5 * s, skin);
    k.Rect(X(-9), Y(29), X(10), Y(34), scarf);
    k.Ellipse(X(-1), Y(14), 12 * s, 10 * s, hair);
    k.Ellipse(X(3), Y(20), 9.5 * s, 9.5 * s, skin);
    k.Ellipse(X(8), Y(19), 1.6 * s, 2.2 * s, kInk);
  } else {
    const Rgb cloak = {22, 176, 150}, cloak_dark = {12, 112, 100}, hair = {252, 212, 72}, collar = {240, 240, 230},
              legs = {60, 40, 60}, band = {230, 50, 70};
    k.Ellipse(X(-7), Y(38), 9 * s, 27 * s, hair);
    k.Line(X(-6), Y(84), X(-6) - stride, Y(99), 7 * s, legs);
    k.Line(X(6), Y(84), X(6) + stride, Y(99), 7 * s, legs);
    k.Ellipse(X(-5) - stride, Y(101), 6 * s, 4 * s, boots);
    k.Ellipse(X(7) + stride, Y(101), 6 * s, 4 * s, boots);
    const double half = std::max(21 * s, W * 0.175);
    k.Polygon({{cx - half, Y(30)}, {cx + half, Y(30)}, {cx + half + 7 * s, Y(88)}, {cx - half - 7 * s, Y(88)}}, cloak);
    k.Rect(cx - half - 7 * s, Y(83), cx + half + 7 * s, Y(88), hair);
    k.Line(X(0), Y(34), X(0), Y(82), 2 * s, cloak_dark);
    k.Rect(X(-10), Y(29), X(10), Y(34), collar);
    k.Line(X(12), Y(38), X(20), Y(54), 6 * s, cloak_dark);
    k.Ellipse(X(20), Y(55), 3.5 * s, 3.5 * s, skin);
    k.Ellipse(X(-1), Y(13), 12.5 * s, 9 * s, hair);
    k.Ellipse(X(3), Y(19), 9.5 * s, 9.5 * s, skin);
    k.Rect(X(-8), Y(8), X(4), Y(11), band);
    k.Ellipse(X(8), Y(18), 1.6 * s, 2.2 * s, kInk);
  }
  k.Outline(s >= 1.5 ? 2 : 1, {16, 24, 64});
}

void DrawSword(Canvas& k, int index) {
  DrawHero(k, 1, index);
  const double W = k.W(), H = k.H();
  const double s = H / 108.0;
  const double cx = W > 130 ? W * 0.3 : W / 2;
  auto X = [&](double u) { return cx + u * s; };
  auto Y = [&](double v) { return v * s; };
  k.Line(X(20), Y(52), X(54), Y(16), 3.5 * s, {226, 236, 248});
  k.Line(X(22), Y(49), X(53), Y(17), 1.2 * s, kWhite);
  k.Line(X(16), Y(47), X(25), Y(56), 3 * s, {240, 196, 60});
  k.Line(X(13), Y(59), X(20), Y(52), 4.5 * s, {110, 60, 30});
  k.Outline(1, {30, 36, 60});
}

void DrawPerson(Canvas& k, int colour, int index) {
  static constexpr Rgb kRobes[5] = {{120, 90, 160}, {150, 100, 60}, {90, 140, 90}, {220, 220, 210}, {170, 60, 60}};
  const Rgb robe = kRobes[((colour % 5) + 5) % 5], hood = Shade(robe, 0.7), skin = {240, 200, 160};
  const double W = k.W(), H = k.H();
  const double s = std::min(H / 108.0, W / 57.0 * 1.2);
  const double cx = W / 2, top = (H - 108 * s) / 2;
  auto X = [&](double u) { return cx + u * s; };
  auto Y = [&](double v) { return top + v * s; };
  const double sway = Stride(index) * 2 * s;
  k.Polygon({{X(-14), Y(30)}, {X(14), Y(30)}, {X(20) + sway, Y(102)}, {X(-20) + sway, Y(102)}}, robe);
  k.Ellipse(X(0), Y(18), 13 * s, 14 * s, hood);
  k.Ellipse(X(2), Y(21), 8.5 * s, 9 * s, skin);
  k.Ellipse(X(6), Y(20), 1.5 * s, 2 * s, kInk);
  k.Line(X(0), Y(40), X(0), Y(98), 2 * s, hood);
  k.Outline(1, kInk);
}

// ---- The enemies ----

// Danger colours, by kind.
constexpr Rgb kDanger[6] = {{222, 40, 40},  {236, 112, 20}, {204, 30, 112},
                            {150, 52, 214}, {184, 26, 26},  {226, 62, 152}};

enum class Build { walker, flyer, floater, crawler };

Build BuildOf(int kind) {
  switch (kind) {
    case 2:
    case 11:
    case 17:
    case 30: return Build::flyer;
    case 5:
    case 6:
    case 10:
    case 12:
    case 24:
    case 26: return Build::floater;
    case 3:
    case 21:
    case 22:
    case 25:
    case 29: return Build::crawler;
    default: return Build::walker;
  }
}
bool IsBoss(int kind) { return kind == 26 || kind == 27 || kind == 31 || kind == 33 || kind == 41; }

// The row of its cells where a standing kind's box ends: the game rests the kind on a floor with that row on the
// floor's top (the box it falls with, or the one it stands with where it is placed), and draws every cell of its sheet
// at the record's y, so the figure's feet go on that row. 0 for the kinds that fly, float, hang or hide.
int StandingRow(int kind) {
  switch (kind) {
    case 3: return 59;
    case 4: return 171;
    case 7: return 58;
    case 8: return 75;
    case 9: return 126;
    case 10: return 70;
    case 12: return 94;
    case 13: return 127;
    case 14: return 133;
    case 15: return 134;
    case 16: return 140;
    case 18: return 175;
    case 19: return 145;
    case 20: return 143;
    case 21: return 40;
    case 23: return 89;
    case 24: return 65;
    case 25: return 63;
    case 28: return 189;
    case 29: return 42;
    case 31: return 272;
    case 32: return 50;
    case 33:
    case 41: return 233;  // the giant's collapse is drawn from sheet 41 where the giant stood
    default: return 0;
  }
}

// The rows of an enemy cell its figure fills, from the top: down to the row where a standing kind's box ends, the
// whole cell for the others.
int FigureGround(const PlaceholderRect& cell) {
  const int row = StandingRow(cell.param);
  return row > 0 ? std::min(row, cell.h) : cell.h;
}

// The figure of an enemy kind in the top H rows of its cell, its feet (or legs) at the bottom of them.
void DrawEnemyFigure(Canvas& k, int kind, int index, double H) {
  const double W = k.W();
  const Rgb body = kDanger[((kind % 6) + 6) % 6], dark = Shade(body, 0.55), bone = {244, 232, 200};
  const double m = std::max(1.5, std::min(W, H) * 0.05);
  const double cx = W / 2;
  double cy = H * 0.42, rx = W * 0.30, ry = H * 0.30;
  const double stride = Stride(index) * W * 0.05;
  switch (BuildOf(kind)) {
    case Build::walker: {
      const double leg = std::max(2.0, W * 0.10);
      k.Line(cx - rx * 0.45, cy + ry * 0.5, cx - rx * 0.55 - stride, H - m - leg / 2, leg, dark);
      k.Line(cx + rx * 0.45, cy + ry * 0.5, cx + rx * 0.55 + stride, H - m - leg / 2, leg, dark);
      k.Ellipse(cx - rx * 0.7 - stride, H - m - leg * 0.4, leg * 0.9, leg * 0.45, dark);
      k.Ellipse(cx + rx * 0.4 + stride, H - m - leg * 0.4, leg * 0.9, leg * 0.45, dark);
      // The arm reaching forward (left, the way the sheet faces) ends in claws.
      const double hx = cx - rx * 1.3, hy = cy + ry * 0.4;
      k.Line(cx - rx * 0.7, cy, hx, hy, std::max(2.0, W * 0.07), dark);
      for (int c = -1; c <= 1; ++c) {
        k.Polygon({{hx, hy - W * 0.03}, {hx, hy + W * 0.03}, {hx - W * 0.08, hy + c * W * 0.05}}, bone);
      }
      break;
    }
    case Build::flyer: {
      cy = H * 0.5, rx = W * 0.24, ry = H * 0.26;
      const double flap = Stride(index) * H * 0.08;
      for (int side : {-1, 1}) {
        k.Polygon({{cx + side * rx * 0.5, cy - ry * 0.3},
                   {cx + side * (W / 2 - m), H * 0.12 + flap},
                   {cx + side * (W / 2 - m * 2), cy + ry * 0.2 + flap},
                   {cx + side * rx * 0.6, cy + ry * 0.4}},
                  dark);
      }
      break;
    }
    case Build::floater: {
      cy = H * 0.4, rx = W * 0.36, ry = H * 0.32;
      const double t = std::max(2.0, W * 0.07);
      for (int i = -1; i <= 1; ++i) {
        const double x0 = cx + i * rx * 0.55;
        k.Line(x0, cy + ry * 0.5, x0 + stride + i * W * 0.04, H - m - t / 2, t, dark);
      }
      break;
    }
    case Build::crawler: {
      cy = H * 0.6, rx = W * 0.42, ry = H * 0.27;
      const double t = std::max(1.5, W * 0.05);
      for (int i = -2; i <= 2; ++i) {
        const double x0 = cx + i * rx * 0.4;
        k.Line(x0, cy + ry * 0.5, x0 - rx * 0.15 + (i % 2 == 0 ? stride : -stride), H - m - t / 2, t, dark);
      }
      break;
    }
  }
  // Horns (a crown of three for the bosses), the body with a lighter belly.
  for (int side : {-1, 1}) {
    k.Polygon({{cx + side * rx * 0.55, cy - ry * 0.7},
               {cx + side * rx * 0.2, cy - ry * 0.92},
               {cx + side * rx * 0.62, cy - ry * (IsBoss(kind) ? 1.6 : 1.32)}},
              bone);
  }
  if (IsBoss(kind)) {
    k.Polygon({{cx - rx * 0.18, cy - ry * 0.9}, {cx + rx * 0.18, cy - ry * 0.9}, {cx, cy - ry * 1.7}}, {250, 200, 40});
  }
  k.Ellipse(cx, cy, rx, ry, body);
  k.Ellipse(cx + rx * 0.1, cy + ry * 0.35, rx * 0.7, ry * 0.5, Mix(body, kWhite, 0.22));
  // Angry eyes and a toothed mouth on the side it faces.
  const double er = std::max(1.2, std::min(rx, ry) * 0.2);
  const double ey = cy - ry * 0.36;
  for (double ex : {cx - rx * 0.5, cx - rx * 0.02}) {
    k.Ellipse(ex, ey, er * 1.15, er, {255, 250, 200});
    k.Ellipse(ex - er * 0.35, ey, er * 0.5, er * 0.6, {70, 0, 0});
  }
  if (er >= 2.0) {
    k.Line(cx - rx * 0.5 - er * 1.2, ey - er * 1.5, cx - rx * 0.5 + er * 1.1, ey - er * 0.8, std::max(1.0, er * 0.45),
           kInk);
    k.Line(cx - rx * 0.02 + er * 1.2, ey - er * 1.5, cx - rx * 0.02 - er * 1.1, ey - er * 0.8, std::max(1.0, er * 0.45),
           kInk);
  }
  const double my = cy - ry * 0.02, mh = std::max(2.0, ry * 0.2);
  k.Rect(cx - rx * 0.72, my, cx + rx * 0.05, my + mh, {90, 10, 20});
  const int teeth = std::max(2, static_cast<int>(rx * 0.77 / std::max(2.0, mh * 0.8)));
  for (int i = 0; i < teeth; ++i) {
    const double x0 = cx - rx * 0.72 + (rx * 0.77) * i / teeth, x1 = cx - rx * 0.72 + (rx * 0.77) * (i + 1) / teeth;
    k.Polygon({{x0, my}, {x1, my}, {(x0 + x1) / 2, my + mh * 0.8}}, kWhite);
  }
  k.Outline(W >= 100 ? 2 : 1, kInk);
}

void DrawEnemy(Canvas& k, const PlaceholderRect& cell, int kind, int index) {
  const int ground = FigureGround(cell);
  if (StandingRow(kind) > 0) {
    // A standing kind: drawn once aside to find its lowest row, then in its cell with that row on the ground's last.
    PlaceholderRaster aside{cell.w, cell.h, std::vector<std::uint8_t>(static_cast<std::size_t>(cell.w) * cell.h * 3)};
    Canvas trial(aside, {0, 0, cell.w, cell.h});
    DrawEnemyFigure(trial, kind, index, ground);
    k.Shift(ground - 1 - trial.LowestPainted());
  }
  DrawEnemyFigure(k, kind, index, ground);
  k.Shift(0);

  // The kind's number on a badge that reads the same mirrored: the number on the left, its mirror image on the
  // right, parted by a bar. Either way the enemy faces, the left half shows the number as it reads.
  const PlaceholderRect badge = PlaceholderEnemyBadge(cell);
  if (badge.w <= 0) return;
  const int bx = badge.x - cell.x, by = badge.y - cell.y;
  const std::string number = std::to_string(kind);
  const int half = badge.w / 2;
  // The number keeps a quarter of its half clear, so it and its mirror image read as two, not as one long number.
  const int scale = std::max(1, std::min((half * 3 / 4 - 2) / NumberWidth(number), (badge.h - 4) / kDigitH));
  k.Rect(bx, by, bx + badge.w, by + badge.h, {250, 220, 60});
  k.Rect(bx + 1, by + 1, bx + badge.w - 1, by + badge.h - 1, {40, 16, 24});
  k.Rect(bx + half - 2, by, bx + half + 2, by + badge.h, {250, 220, 60});
  const int tw = NumberWidth(number) * scale, ty = by + (badge.h - kDigitH * scale + 1) / 2;
  const int tx = bx + (half - 2 - tw) / 2;
  DrawNumber(k, tx, ty, scale, number, false, {255, 240, 110});
  DrawNumber(k, bx + badge.w - (tx - bx) - tw, ty, scale, number, true, {255, 240, 110});
}

// ---- Shapes ----

struct Colours {
  Rgb main, core;
};
Colours PaletteColours(int palette) {
  switch (palette) {
    case kFirePalette: return {{255, 132, 20}, {255, 236, 120}};
    case kWarningPalette: return {{255, 206, 0}, {255, 110, 0}};
    case kHealPalette: return {{70, 236, 110}, {220, 255, 220}};
    case kLightPalette: return {{255, 224, 130}, {255, 255, 232}};
    case kBloodPalette: return {{196, 18, 30}, {255, 80, 80}};
    case kDustPalette: return {{196, 186, 166}, {244, 240, 230}};
    case kWaterPalette: return {{60, 140, 255}, {190, 230, 255}};
    case kDangerPalette: return {{232, 40, 122}, {255, 170, 220}};
    default: return {{110, 226, 255}, {240, 255, 255}};
  }
}
constexpr Rgb kWarningEdge = {96, 40, 0};

// How far along its row of frames a cell is, 0..1 (0.5 for a lone cell).
double Progress(int index, int frames) {
  return frames <= 1 ? 0.5 : static_cast<double>(index % frames) / (frames - 1);
}

void DrawShape(Canvas& k, PlaceholderArt art, int palette, int index, int frames) {
  const double W = k.W(), H = k.H();
  const double cx = W / 2, cy = H / 2, R = std::min(W, H) / 2 - 1;
  const Colours c = PaletteColours(palette);
  const bool warning = palette == kWarningPalette;
  const double t = Progress(index, frames);
  // A row of frames swells towards its middle and shrinks at its end.
  const double size = frames <= 1 ? 1.0 : 0.55 + 0.45 * std::sin(std::numbers::pi * (0.15 + 0.85 * t));
  switch (art) {
    case PlaceholderArt::kRing: {
      const double r = R * (frames <= 1 ? 1.0 : 0.5 + 0.5 * t);
      const double thick = std::max(2.0, r * 0.14);
      k.Ring(cx, cy, r * W / std::min(W, H), r * H / std::min(W, H), thick, c.main);
      k.Ring(cx, cy, r * W / std::min(W, H) - thick * 0.35, r * H / std::min(W, H) - thick * 0.35,
             std::max(1.0, thick * 0.3), c.core);
      break;
    }
    case PlaceholderArt::kGlow:
      // A soft band round an open middle: whatever stands in the light stays in view.
      k.Halo(cx, cy, W / 2 * size, H / 2 * size, c.main);
      break;
    case PlaceholderArt::kBurst: {
      // Rays out of an open middle, and a thin ring.
      const double r = R * size;
      for (int ray = 0; ray < 8; ++ray) {
        const double a = (ray * 45.0 + index * 11.0) * std::numbers::pi / 180.0;
        const double ca = std::cos(a), sa = std::sin(a), spread = r * (ray % 2 == 0 ? 0.11 : 0.07);
        const double inner = r * 0.32, outer = r * (ray % 2 == 0 ? 1.0 : 0.72);
        k.Polygon({{cx + ca * inner - sa * spread, cy + sa * inner + ca * spread},
                   {cx + ca * outer, cy + sa * outer},
                   {cx + ca * inner + sa * spread, cy + sa * inner - ca * spread}},
                  ray % 2 == 0 ? c.main : c.core);
      }
      k.Ring(cx, cy, r * 0.28, r * 0.28, std::max(1.0, r * 0.06), c.core);
      if (warning) k.Outline(1, kWarningEdge);
      break;
    }
    case PlaceholderArt::kSlash: {
      // A thin arc swept on the side the cell faces (right), bright along its outer edge.
      const double r = std::min(W * 0.62, H * 0.48);
      const double ox = W - r - 2, oy = H / 2;
      const double thick = std::max(2.0, r * 0.12);
      k.Arc(ox, oy, r, r - thick, -75, 75, c.main);
      k.Arc(ox, oy, r, r - std::max(1.0, thick * 0.35), -60, 60, c.core);
      k.Arc(ox, oy, r - thick * 1.8, r - thick * 2.3, -40, 40, c.main);
      break;
    }
    case PlaceholderArt::kStreak: {
      const double half = H * 0.3 * size;
      k.Polygon({{W * 0.02, cy}, {W * 0.7, cy - half}, {W * 0.98, cy}, {W * 0.7, cy + half}}, c.main);
      k.Polygon({{W * 0.2, cy}, {W * 0.72, cy - half * 0.35}, {W * 0.95, cy}, {W * 0.72, cy + half * 0.35}}, c.core);
      if (warning) k.Outline(1, kWarningEdge);
      break;
    }
    case PlaceholderArt::kBeam: {
      const double half = W * 0.3 * size;
      if (warning) {
        k.Polygon({{cx, H * 0.01},
                   {cx + half, H * 0.12},
                   {cx + half, H * 0.88},
                   {cx, H * 0.99},
                   {cx - half, H * 0.88},
                   {cx - half, H * 0.12}},
                  c.main);
        // Dark diagonal stripes: the way hazards are marked.
        const double band = std::max(6.0, half);
        k.Area(
            cx - half, 0, cx + half, H,
            [&](double x, double y) {
              return std::fabs(x - cx) < half * 0.8 && std::fmod(x + y + 4 * band, 2 * band) < band * 0.7 &&
                     y > H * 0.12 && y < H * 0.88;
            },
            kWarningEdge);
        k.Outline(1, kWarningEdge);
      } else {
        // A column of light: its two edges and its middle line, open between them.
        const double edge = std::max(1.5, half * 0.2);
        k.Rect(cx - half, H * 0.04, cx - half + edge, H * 0.96, c.main);
        k.Rect(cx + half - edge, H * 0.04, cx + half, H * 0.96, c.main);
        k.Rect(cx - edge * 0.6, 0, cx + edge * 0.6, H, c.core);
      }
      break;
    }
    case PlaceholderArt::kFlame: {
      const double rx = W * 0.38 * size, ry = H * 0.24 * size, base = H * 0.72;
      k.Polygon({{cx - rx, base}, {cx, H * 0.04 + (1 - size) * H * 0.3}, {cx + rx, base}}, c.main);
      k.Ellipse(cx, base, rx, ry, c.main);
      k.Polygon({{cx - rx * 0.5, base}, {cx, H * 0.3 + (1 - size) * H * 0.2}, {cx + rx * 0.5, base}}, c.core);
      k.Ellipse(cx, base + ry * 0.2, rx * 0.5, ry * 0.6, c.core);
      break;
    }
    case PlaceholderArt::kDrops:
      for (int i = 0; i < 3; ++i) {
        const double x = W * (0.25 + 0.25 * i), y = H * (0.3 + 0.5 * t) + (i % 2) * H * 0.12;
        const double r = std::max(1.5, W * 0.08);
        k.Ellipse(x, y, r, r * 1.2, c.main);
        k.Polygon({{x - r, y - r * 0.3}, {x, y - r * 3}, {x + r, y - r * 0.3}}, c.main);
      }
      break;
    case PlaceholderArt::kPuff: {
      const double r = R * 0.45 * size;
      k.Ellipse(cx - r * 0.8, cy + r * 0.3, r, r * 0.8, c.main);
      k.Ellipse(cx + r * 0.8, cy + r * 0.3, r, r * 0.8, c.main);
      k.Ellipse(cx, cy - r * 0.3, r * 1.1, r, c.main);
      k.Ellipse(cx - r * 0.2, cy - r * 0.4, r * 0.5, r * 0.4, c.core);
      break;
    }
    case PlaceholderArt::kSpark: {
      const double r = R * size;
      k.Star(cx, cy, r, std::max(1.0, r * 0.22), 4, -90, c.main);
      k.Ellipse(cx, cy, std::max(1.0, r * 0.25), std::max(1.0, r * 0.25), c.core);
      break;
    }
    case PlaceholderArt::kBolt:
      k.Polygon({{W * 0.02, cy}, {W * 0.35, cy - H * 0.22}, {W * 0.98, cy}, {W * 0.35, cy + H * 0.22}}, c.main);
      k.Ellipse(W * 0.65, cy, W * 0.28, H * 0.32, c.main);
      k.Ellipse(W * 0.68, cy, W * 0.16, H * 0.18, c.core);
      break;
    case PlaceholderArt::kBomb:
      k.Ellipse(cx, cy + H * 0.08, R * 0.75, R * 0.75, {70, 72, 84});
      k.Ellipse(cx - R * 0.25, cy - R * 0.1, R * 0.2, R * 0.2, {170, 172, 190});
      k.Line(cx + R * 0.3, cy - R * 0.5, cx + R * 0.6, cy - R * 0.95, std::max(1.5, R * 0.12), {200, 160, 90});
      k.Star(cx + R * 0.62, cy - R * 0.92, R * 0.3, R * 0.12, 5, -90, {255, 180, 40});
      k.Outline(1, kInk);
      break;
    case PlaceholderArt::kRock:
      k.Polygon({{cx - R * 0.8, cy + R * 0.2},
                 {cx - R * 0.4, cy - R * 0.7},
                 {cx + R * 0.5, cy - R * 0.6},
                 {cx + R * 0.85, cy + R * 0.1},
                 {cx + R * 0.3, cy + R * 0.75},
                 {cx - R * 0.5, cy + R * 0.7}},
                {150, 112, 74});
      k.Polygon({{cx - R * 0.4, cy - R * 0.5}, {cx + R * 0.4, cy - R * 0.45}, {cx, cy}}, {190, 150, 104});
      k.Outline(warning ? 2 : 1, warning ? Rgb{255, 206, 0} : kInk);
      break;
    default: break;
  }
}

// An enemy's missile, in the hazards' colours: a pointed bolt (pointing left, the way enemy sheets face) when the
// cell is long, else a spiked orb.
void DrawShot(Canvas& k) {
  const double W = k.W(), H = k.H();
  const Colours c = PaletteColours(kWarningPalette);
  if (W > 1.6 * H || H > 1.6 * W) {
    const bool across = W > H;
    const double L = across ? W : H, T = across ? H : W;
    auto P = [&](double along, double side) { return across ? Pt{along, H / 2 + side} : Pt{W / 2 + side, along}; };
    k.Polygon(
        {P(L * 0.03, 0), P(L * 0.3, -T * 0.42), P(L * 0.97, -T * 0.25), P(L * 0.97, T * 0.25), P(L * 0.3, T * 0.42)},
        c.main);
    k.Polygon({P(L * 0.15, 0), P(L * 0.35, -T * 0.15), P(L * 0.8, 0), P(L * 0.35, T * 0.15)}, c.core);
  } else {
    const double R = std::min(W, H) / 2 - 1.5;
    k.Star(W / 2, H / 2, R, R * 0.7, 8, -90, c.main);
    k.Ellipse(W / 2, H / 2, R * 0.55, R * 0.55, c.core);
  }
  k.Outline(1, kWarningEdge);
}

void DrawSpikes(Canvas& k) {
  const double W = k.W(), H = k.H();
  const double base = H * 0.72, n = std::max(2.0, std::round(W / std::max(10.0, H * 0.35)));
  for (int i = 0; i < static_cast<int>(n); ++i) {
    const double x0 = W * i / n, x1 = W * (i + 1) / n;
    k.Polygon({{x0 + 1, base}, {(x0 + x1) / 2, H * 0.06}, {x1 - 1, base}}, {255, 214, 40});
    k.Polygon({{(x0 + x1) / 2 - (x1 - x0) * 0.12, H * 0.26},
               {(x0 + x1) / 2, H * 0.06},
               {(x0 + x1) / 2 + (x1 - x0) * 0.12, H * 0.26}},
              {230, 40, 30});
  }
  // A striped base: yellow and dark, the warning's own pattern.
  const double band = std::max(4.0, (H - base) * 0.8);
  k.Area(0, base, W, H, [&](double, double y) { return y >= base && y < H - 1; }, {255, 206, 0});
  k.Area(0, base, W, H, [&](double x, double y) { return y >= base && y < H - 1 && std::fmod(x + y, 2 * band) < band; },
         {40, 30, 20});
  k.Outline(1, kWarningEdge);
}

void DrawFallingSpike(Canvas& k) {
  const double W = k.W(), H = k.H();
  k.Polygon({{W * 0.08, H * 0.04}, {W * 0.92, H * 0.04}, {W * 0.5, H * 0.97}}, {255, 214, 40});
  const double band = std::max(4.0, W * 0.18);
  k.Area(0, 0, W, H * 0.6,
         [&](double x, double y) {
           const double half = W * 0.42 * (1 - y / H);
           return std::fabs(x - W / 2) < half && std::fmod(x + y, 2 * band) < band * 0.8;
         },
         {40, 30, 20});
  k.Polygon({{W * 0.4, H * 0.75}, {W * 0.6, H * 0.75}, {W * 0.5, H * 0.97}}, {230, 40, 30});
  k.Outline(1, kWarningEdge);
}

// ---- Icons ----

constexpr Rgb kGemColours[10] = {{60, 220, 255}, {255, 70, 90},   {90, 240, 110}, {255, 220, 60},  {190, 90, 255},
                                 {255, 150, 40}, {240, 240, 250}, {70, 110, 255}, {255, 120, 200}, {120, 255, 220}};

void DrawIcon(Canvas& k, PlaceholderArt art, int param) {
  const double W = k.W(), H = k.H();
  const double cx = W / 2, cy = H / 2, R = std::min(W, H) / 2 - 1;
  const Rgb gold = {255, 204, 40}, gold_dark = {200, 130, 0};
  switch (art) {
    case PlaceholderArt::kCoin: {
      const double r = R * (param == 0 ? 0.8 : 1.0);
      k.Ellipse(cx, cy, r, r * (W < H ? 1.0 : 1.0), gold_dark);
      k.Ellipse(cx, cy, r * 0.78, r * 0.78, gold);
      if (r >= 6) k.Star(cx, cy, r * 0.55, r * 0.25, param == 0 ? 4 : 5, -90, {255, 246, 180});
      break;
    }
    case PlaceholderArt::kBag:
      k.Ellipse(cx, cy + H * 0.12, W * 0.4, H * 0.34, {170, 120, 60});
      k.Polygon({{cx - W * 0.14, cy - H * 0.2},
                 {cx + W * 0.14, cy - H * 0.2},
                 {cx + W * 0.2, cy - H * 0.44},
                 {cx - W * 0.2, cy - H * 0.44}},
                {170, 120, 60});
      k.Rect(cx - W * 0.16, cy - H * 0.24, cx + W * 0.16, cy - H * 0.17, {120, 70, 30});
      k.Ellipse(cx, cy + H * 0.14, std::min(W, H) * 0.2, std::min(W, H) * 0.2, gold);
      break;
    case PlaceholderArt::kPotion: {
      static constexpr Rgb kLiquid[4] = {{236, 40, 60}, {50, 110, 255}, {60, 210, 90}, {170, 70, 230}};
      const Rgb liquid = kLiquid[((param % 4) + 4) % 4];
      k.Rect(cx - W * 0.12, H * 0.08, cx + W * 0.12, H * 0.2, {160, 110, 60});
      k.Rect(cx - W * 0.14, H * 0.18, cx + W * 0.14, H * 0.4, {200, 230, 240});
      k.Ellipse(cx, H * 0.64, W * 0.38, H * 0.33, {200, 230, 240});
      k.Ellipse(cx, H * 0.68, W * 0.32, H * 0.26, liquid);
      k.Ellipse(cx - W * 0.13, H * 0.58, W * 0.07, H * 0.07, kWhite);
      break;
    }
    case PlaceholderArt::kHeart: {
      const double f = param >= 4 ? 0.9 : 0.55 + 0.15 * param;
      const double r = R * f * 0.5;
      const Rgb red = {238, 36, 70};
      k.Ellipse(cx - r * 0.9, cy - r * 0.4, r, r, red);
      k.Ellipse(cx + r * 0.9, cy - r * 0.4, r, r, red);
      k.Polygon({{cx - r * 1.85, cy - r * 0.2}, {cx + r * 1.85, cy - r * 0.2}, {cx, cy + r * 1.9}}, red);
      if (param == 3) k.Star(cx + r * 1.4, cy - r * 1.2, r * 0.8, r * 0.3, 4, -90, kWhite);
      if (param >= 4) {
        k.Rect(cx - r * 0.15, cy - r * 0.9, cx + r * 0.15, cy + r * 0.7, kWhite);
        k.Rect(cx - r * 0.8, cy - r * 0.25, cx + r * 0.8, cy + r * 0.05, kWhite);
      }
      break;
    }
    case PlaceholderArt::kGem: {
      const Rgb g = kGemColours[((param % 10) + 10) % 10];
      k.Polygon(
          {{cx, cy - R * 0.95}, {cx + R * 0.75, cy - R * 0.2}, {cx, cy + R * 0.95}, {cx - R * 0.75, cy - R * 0.2}}, g);
      k.Polygon({{cx, cy - R * 0.95}, {cx + R * 0.3, cy - R * 0.2}, {cx - R * 0.3, cy - R * 0.2}}, Mix(g, kWhite, 0.6));
      break;
    }
    case PlaceholderArt::kOrb: {
      const Rgb g = kGemColours[((param % 10) + 10) % 10];
      k.Ellipse(cx, cy, R * 0.85, R * 0.85, Shade(g, 0.75));
      k.Ellipse(cx - R * 0.1, cy - R * 0.1, R * 0.6, R * 0.6, g);
      k.Ellipse(cx - R * 0.3, cy - R * 0.35, R * 0.2, R * 0.2, kWhite);
      break;
    }
    case PlaceholderArt::kStar:
      k.Star(cx, cy, R, R * 0.45, 5, -90, param == 0 ? gold : kGemColours[((param % 10) + 10) % 10]);
      k.Star(cx, cy, R * 0.45, R * 0.2, 5, -90, {255, 250, 210});
      break;
    case PlaceholderArt::kCrystal: {
      const Rgb g = kGemColours[((param % 10) + 10) % 10];
      const double hw = W * 0.36;
      k.Polygon({{cx, H * 0.03},
                 {cx + hw, H * 0.22},
                 {cx + hw, H * 0.8},
                 {cx, H * 0.97},
                 {cx - hw, H * 0.8},
                 {cx - hw, H * 0.22}},
                g);
      k.Polygon({{cx, H * 0.03}, {cx + hw * 0.3, H * 0.22}, {cx + hw * 0.3, H * 0.8}, {cx, H * 0.9}},
                Mix(g, kWhite, 0.5));
      break;
    }
    case PlaceholderArt::kShield: {
      const Rgb g = kGemColours[((param % 10) + 10) % 10];
      k.Polygon({{cx - W * 0.4, H * 0.08},
                 {cx + W * 0.4, H * 0.08},
                 {cx + W * 0.38, H * 0.55},
                 {cx, H * 0.95},
                 {cx - W * 0.38, H * 0.55}},
                {200, 205, 215});
      k.Polygon({{cx - W * 0.26, H * 0.18},
                 {cx + W * 0.26, H * 0.18},
                 {cx + W * 0.24, H * 0.52},
                 {cx, H * 0.8},
                 {cx - W * 0.24, H * 0.52}},
                g);
      break;
    }
    case PlaceholderArt::kChest: {
      const double open = std::clamp(param, 0, 4) / 4.0;
      const Rgb wood = {160, 96, 40};
      k.Rect(W * 0.08, H * 0.45, W * 0.92, H * 0.95, wood);
      k.Rect(W * 0.08, H * 0.45, W * 0.92, H * 0.53, gold_dark);
      const double lid = H * 0.45 - open * H * 0.28;
      k.Polygon({{W * 0.08, lid}, {W * 0.92, lid}, {W * 0.86, lid - H * 0.2}, {W * 0.14, lid - H * 0.2}}, wood);
      k.Rect(W * 0.08, lid - H * 0.04, W * 0.92, lid, gold_dark);
      k.Rect(cx - W * 0.08, H * 0.5, cx + W * 0.08, H * 0.68, gold);
      if (open > 0) k.Glow(cx, H * 0.42, W * 0.35, H * 0.12 + open * H * 0.1, {255, 240, 150});
      break;
    }
    default: break;
  }
  k.Outline(1, kInk);
}

}  // namespace

PlaceholderRect PlaceholderEnemyBadge(const PlaceholderRect& cell) {
  const int h = std::clamp(cell.h * 22 / 100, 11, 30);
  int w = std::min(cell.w * 70 / 100, h * 4);
  if (w % 2 != 0) --w;
  if (w < 16 || h > cell.h) return {cell.x, cell.y, 0, 0};
  // Low on the body, under the face, centred across the cell.
  const int ground = cell.art == PlaceholderArt::kEnemy ? FigureGround(cell) : cell.h;
  const int y = cell.y + std::min(ground - h - 1, ground * 60 / 100);
  return {cell.x + (cell.w - w) / 2, y, w, h};
}

void DrawPlaceholderArt(PlaceholderRaster& raster, const PlaceholderRect& cell, int index, int frames) {
  Canvas k(raster, cell);
  switch (cell.art) {
    case PlaceholderArt::kNone: return;
    case PlaceholderArt::kHero: DrawHero(k, cell.param, index); return;
    case PlaceholderArt::kSword: DrawSword(k, index); return;
    case PlaceholderArt::kPerson: DrawPerson(k, cell.param, index); return;
    case PlaceholderArt::kEnemy: DrawEnemy(k, cell, cell.param, index); return;
    case PlaceholderArt::kShot: DrawShot(k); return;
    case PlaceholderArt::kSpikes: DrawSpikes(k); return;
    case PlaceholderArt::kSpike: DrawFallingSpike(k); return;
    case PlaceholderArt::kCoin:
    case PlaceholderArt::kBag:
    case PlaceholderArt::kPotion:
    case PlaceholderArt::kHeart:
    case PlaceholderArt::kGem:
    case PlaceholderArt::kOrb:
    case PlaceholderArt::kStar:
    case PlaceholderArt::kCrystal:
    case PlaceholderArt::kShield:
    case PlaceholderArt::kChest: DrawIcon(k, cell.art, cell.param); return;
    default: DrawShape(k, cell.art, cell.param, index, frames); return;
  }
}
