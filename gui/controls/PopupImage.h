// A control that occupies a small hot area while closed and, on a left click, opens: it
// takes a larger display rectangle, becomes the frame's modal view and shows its bitmap there
// until the next left click closes it. AboutScreen adds a line of text over the picture.
//
// Value 0 while closed, 1 while open. The size rectangle is swapped directly (the mouse area
// stays the hot area); while open the frame gives presses only to the popup, and its
// rectangle is then the display rectangle, so a click anywhere on the picture closes it.
#pragma once

#include "gui/controls/Control.h"

class PopupImage : public Control {
 public:
  PopupImage(const Rect& size, ValueListener* listener, int32_t tag, Bitmap* background,
             const Rect& displayRect, const Point& backgroundOffset);

  // /* N */: the slot of the overridden view operation (gui/View.h).
  // While open: the bitmap into displayRect from backgroundOffset (through its transparent
  // colour when the control is transparent). Closed: nothing.
  /* 1 */ void draw(Canvas* canvas) override;
  // Opens or closes on a left click. A popup that cannot become modal (no frame, or another
  // view is modal) stays closed: the click changes nothing and tells nobody.
  /* 4 */ void onMouseDown(Canvas* canvas, Point& where) override;

  const Rect& getDisplayRect() const { return displayRect; }
  const Rect& getSavedRect() const { return savedRect; }

 protected:
  Rect displayRect;
  // The hot area, kept while open.
  Rect savedRect;
  Point backgroundOffset;
};

class AboutScreen : public PopupImage {
 public:
  // text is copied (null gives an empty one) and cut to 255 bytes. textPosition is relative to
  // the display rectangle's top-left corner. The text colour is black until set.
  AboutScreen(const Rect& size, ValueListener* listener, int32_t tag, Bitmap* background,
              const Rect& displayRect, const Point& backgroundOffset, const Point& textPosition,
              const char* text);

  // Closed: nothing at all (not even the redraw flag). Open: the picture, then the text
  // centred in font 4 in a band 15 pixels high, textPosition below the display's top, as
  // wide as the display.
  /* 1 */ void draw(Canvas* canvas) override;

  void setTextColor(Color color) { textColor = color; }
  Color getTextColor() const { return textColor; }
  const char* getText() const { return text; }

 private:
  Point textPosition;
  char text[256];
  Color textColor;
};
