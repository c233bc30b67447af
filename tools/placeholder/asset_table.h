// The placeholder resource table: every image, sound effect and music file the game loads, with the size and the
// cell rectangles the drawing code cuts from each image. The data lives in asset_table.cpp.
#pragma once

#include <string>
#include <vector>

// Colour shown where an image has no cell: the colour key the game loads the image with.
enum class PlaceholderKey { kBlack, kMagenta };

// How a cell is drawn: kBox a filled, outlined cell with its text centred; kLeft the same with the text at its left
// (rows whose numbers the screen draws at the right); kGlow only the text and the outline on the key colour (a
// highlight drawn additively over the same text in the picture below); kFrame only a thick outline (a cursor frame
// drawn over other cells: its inside is the key colour, whatever cells it overlaps); kText only the text (a logo
// over a picture); kMesh a mesh of dark pixels on the key colour (a bar drawn plainly over entries to darken them,
// which still show through).
enum class PlaceholderStyle { kBox, kLeft, kGlow, kFrame, kText, kMesh };

// What a sprite cell pictures instead of a box: a figure or shape drawn on the key colour (so the cell is see-through
// around it), without a border or a label. Figures (kHero, kSword, kPerson, kEnemy) face left or right as their
// sheet stores them; an enemy carries its kind number (`param`) on a badge that reads the same mirrored. Shapes take
// a palette (`param`, PlaceholderPalette); icons are the pickups and collectibles; kSpikes, kSpike and the kWarning
// palette are the hazards.
enum class PlaceholderArt {
  kNone,
  kHero,    // param: 0 the first hero (blue tunic, mace), 1 the second (teal cloak, gold hair), 10 the first going down
  kSword,   // the second hero's sword, drawn over its body
  kPerson,  // a robed figure of the story; param picks the robe's colour
  kEnemy,   // param: the enemy kind
  kRing,
  kGlow,
  kBurst,
  kSlash,
  kStreak,
  kBeam,
  kFlame,
  kDrops,
  kPuff,
  kSpark,
  kBolt,
  kBomb,
  kRock,
  kShot,     // an enemy's missile (kWarning colours)
  kSpikes,   // a row of floor spikes
  kSpike,    // one falling spike, point down
  kCoin,     // param: 0 small, 1 large
  kBag,      // a money bag
  kPotion,   // param: 0 red (hit points), 1 blue (skill points), 2 green, 3 violet
  kHeart,    // param: 0..3 size, 4 with a plus
  kGem,      // param: colour index
  kOrb,      // param: colour index
  kStar,     // a goal star; param: colour index
  kCrystal,  // a tall collectible crystal; param: colour index
  kShield,   // equipment; param: colour index
  kChest,    // a chest-like switch; param: frame (0 shut .. 4 open)
};

// Colours of the shapes: the heroes' attacks and skills, fire and explosions, the hazards (yellow and orange with a
// dark edge), healing, light, blood, dust, water, and the enemies' own effects.
enum PlaceholderPalette {
  kHeroPalette,
  kFirePalette,
  kWarningPalette,
  kHealPalette,
  kLightPalette,
  kBloodPalette,
  kDustPalette,
  kWaterPalette,
  kDangerPalette
};

struct PlaceholderRect {
  int x, y, w, h;
  const char* text = nullptr;  // the words the cell pictures (menu entries, labels, digits); null for none
  PlaceholderStyle style = PlaceholderStyle::kBox;
  PlaceholderArt art = PlaceholderArt::kNone;
  int param = 0;
};

// What the picture looks like around and under its cells: kSheet the key colour; kScreen an opaque full-screen
// pattern with the file's name; kBackdrop a sky (JPEG) or hills on the key colour (PNG layers); kWall bricks;
// kTiles bevelled stone blocks (the stage tile sheets).
enum class PlaceholderLook { kSheet, kScreen, kBackdrop, kWall, kTiles };

// An image: format from the extension (.png, .jpg, .bmp). Cells are the grid (gridW x gridH tiles from the top
// left, as many as fit) plus the listed rectangles; with neither, the whole image is one cell. Pixels outside every
// cell show the look's background. Cells without text or art on sheets of several cells show the sheet's name and
// the cell's number. `art` and `param` are the art of the cells that name none (the grid's, the whole image's, and
// listed rectangles without text).
struct PlaceholderImage {
  const char* path;
  int width, height;
  PlaceholderKey key;
  int gridW, gridH;
  std::vector<PlaceholderRect> rects;
  PlaceholderLook look = PlaceholderLook::kSheet;
  PlaceholderArt art = PlaceholderArt::kNone;
  int param = 0;
};

// A sound effect (.wav: 16-bit mono PCM; .mp3: MPEG-1 layer III) or a music track (.mp3), a sine tone whose pitch
// follows from the entry's position in its table.
struct PlaceholderSound {
  std::string path;
  int durationMs;
};

const std::vector<PlaceholderImage>& PlaceholderImages();
const std::vector<PlaceholderSound>& PlaceholderSoundEffects();
const std::vector<PlaceholderSound>& PlaceholderMusic();

// Every cell of an image as rectangles: the whole image, or the grid tiles followed by the listed rectangles, with the
// image's art on those that name none.
std::vector<PlaceholderRect> PlaceholderCells(const PlaceholderImage& image);
