// A line of text in a box: ValueDisplay shows its value (as "%2.2f" or through a formatter)
// over its bitmap or a filled and framed box, with optional shadow and sunken or raised
// edges. TextEntry shows a text of its own instead and, on a click, opens the back-end's
// edit box over itself; when the box closes (Return, focus loss, a press anywhere in the
// frame, the frame's focus moving) it keeps the typed text and tells its listener if the
// text changed. The entry never changes its value: the listener reads the text and
// interprets it.
//
// Texts are at most 255 bytes and a terminator; longer ones are cut.
#pragma once

#include "gui/Frame.h"
#include "gui/controls/Control.h"

// Style bits (the integer is shared with the faders).
enum : int32_t {
  styleShadowText = 4,
  styleInset = 128,
  styleOutset = 256,
  styleNoText = 2048,
  styleNoDraw = 4096,
  styleDoubleClickEdit = 8192,
};

// Formatters write at most 255 bytes and a terminator into text, which is empty on entry.
using ValueFormatter = void (*)(float value, char* text);
using ValueFormatterWithData = void (*)(float value, char* text, void* data);
using TextFormatter = void (*)(const char* source, char* text);
using TextFormatterWithData = void (*)(const char* source, char* text, void* data);

class ValueDisplay : public Control {
 public:
  // No listener, tag 0. With styleNoDraw the display starts as drawn.
  ValueDisplay(const Rect& size, Bitmap* background, int32_t style);

  // /* N */: slot order of the view's virtual operations (gui/View.h, gui/controls/Control.h);
  // the display's own run from 46 to 57.
  // The value's text, then drawText.
  /* 1 */ void draw(Canvas* canvas) override;

  // Each setter marks the display for redrawing only when what shows changes: colours
  // compare red, green and blue (alpha is stored but not compared).
  /* 46 */ virtual void setFontIndex(int32_t index);
  /* 47 */ virtual void setTextColor(Color color);
  /* 48 */ virtual void setFillColor(Color color);
  /* 49 */ virtual void setBorderColor(Color color);
  /* 50 */ virtual void setShadowColor(Color color);
  /* 51 */ virtual void setAlignment(int32_t newAlignment);
  /* 52 */ virtual void setBackgroundOffset(const Point& offset);
  // Takes precedence over setFormatter.
  /* 53 */ virtual void setFormatterWithData(ValueFormatterWithData function, void* data);
  /* 54 */ virtual void setFormatter(ValueFormatter function);
  /* 55 */ virtual void setStyle(int32_t newStyle);
  /* 56 */ virtual void setFontStyle(int32_t newFontStyle);
  /* 57 */ virtual void setTextTransparent(bool transparentText);

  // Box and text as the style says: bitmap or fill and frame, edges, shadow, then the text.
  // Always clears the redraw state first, even when the style draws nothing.
  void drawText(Canvas* canvas, const char* text);

  int32_t getFontIndex() const { return fontIndex; }
  int32_t getStyle() const { return style; }
  int32_t getAlignment() const { return alignment; }
  Color getTextColor() const { return textColor; }
  Color getFillColor() const { return fillColor; }

 protected:
  void storeColor(Color& field, Color color);

  ValueFormatter formatter;
  ValueFormatterWithData formatterWithData;
  void* formatterData;
  int32_t alignment;
  int32_t style;
  int32_t fontIndex;
  int32_t fontStyle;
  Color textColor;
  Color fillColor;
  Color borderColor;
  Color shadowColor;
  Point backgroundOffset;
  bool textTransparent;
};

class TextEntry : public ValueDisplay, public EditBoxColoring {
 public:
  // text is copied (null gives an empty one). The double-click interval is the system's
  // double-click time, at least 250 ms, asked once here.
  TextEntry(const Rect& size, ValueListener* listener, int32_t tag, const char* text,
            Bitmap* background, int32_t style);
  // An entry deleted while its box is open closes the box without telling anyone.
  ~TextEntry() override;

  // /* N */: slot order as in ValueDisplay; the entry's own continue at 58.
  // The text (through a text formatter), then drawText. The value plays no part.
  /* 1 */ void draw(Canvas* canvas) override;
  // Left button: opens the box, unless it is open already or, with styleDoubleClickEdit,
  // the press is not the second of a double click.
  /* 4 */ void onMouseDown(Canvas* canvas, Point& where) override;
  // Closes the box: reads it back (255 bytes with the terminator), destroys it, frees its
  // font and brush, and tells the listener if the text changed; then "LooseFocus" to the
  // container (or frame). Returns at once when no box is open or while closing, which makes
  // the calls that closing itself causes harmless.
  /* 9 */ void loseFocus(Canvas* canvas) override;
  // Opens the box over the entry (moved by the canvas's offset), in the entry's font
  // (an index outside the table is font 0), with the text selected and the focus in it.
  /* 10 */ void gainFocus(Canvas* canvas) override;

  // Copies a different text and marks the entry; null does nothing.
  /* 58 */ virtual void setText(const char* newText);
  // Copies the text and its terminator; out must hold 256 bytes. Null does nothing.
  /* 59 */ virtual void getText(char* out) const;
  /* 60 */ virtual void setTextFormatterWithData(TextFormatterWithData function, void* data);
  /* 61 */ virtual void setTextFormatter(TextFormatter function);

  // True for the second of two presses less than doubleClickInterval apart (the pair is
  // then used up); otherwise remembers this press's time.
  bool isDoubleClick();

  const char* text() const { return text_; }
  bool isOpen() const { return editWindow != nullptr; }
  WindowHandle getEditWindow() const { return editWindow; }
  uint32_t getDoubleClickInterval() const { return doubleClickInterval; }

  // EditBoxColoring: what the frame colours the open box with.
  Color editBoxTextColor() const override { return textColor; }
  Color editBoxFillColor() const override { return fillColor; }
  void** editBoxBrush() override { return &editBrush; }

 private:
  // The edit box's commit (Return or focus loss), with this entry as owner.
  static void commitFromBox(void* owner);
  void freeBoxObjects();

  void* editBrush;
  WindowHandle editWindow;
  void* editFont;
  // loseFocus is closing the box.
  bool closing;
  char text_[256];
  // The time of the last single click, while one waits for its second.
  bool clickPending;
  uint32_t lastClickTime;
  uint32_t doubleClickInterval;
  TextFormatter textFormatter;
  TextFormatterWithData textFormatterWithData;
};
