#include "gui/controls/ValueDisplay.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "gui/Bitmap.h"
#include "gui/FrameOwner.h"
#include "gui/platform/Backend.h"

namespace {

constexpr int32_t kTextBytes = 256;
// The shortest double-click interval the entry accepts, whatever the system says.
constexpr uint32_t kMinDoubleClickMs = 250;

// Copies at most 255 bytes and a terminator.
void copyText(char* to, const char* from) {
  strncpy(to, from, kTextBytes - 1);
  to[kTextBytes - 1] = '\0';
}

}  // namespace

// ---- ValueDisplay ---------------------------------------------------------------------------

ValueDisplay::ValueDisplay(const Rect& bounds, Bitmap* backgroundBitmap, int32_t displayStyle)
    : Control(bounds, nullptr, 0, backgroundBitmap),
      formatter(nullptr),
      formatterWithData(nullptr),
      formatterData(nullptr),
      alignment(kAlignCenter),
      style(displayStyle),
      fontIndex(3),
      fontStyle(0),
      textColor(colorWhite),
      fillColor(colorBlack),
      borderColor(colorBlack),
      shadowColor(colorRed),
      backgroundOffset{0, 0},
      textTransparent(true) {
  if ((style & styleNoDraw) != 0) {
    setNeedsRedraw(false);
  }
}

void ValueDisplay::draw(Canvas* canvas) {
  char text[kTextBytes] = "";
  const float v = getValue();
  if (formatterWithData != nullptr) {
    formatterWithData(v, text, formatterData);
  } else if (formatter != nullptr) {
    formatter(v, text);
  } else {
    snprintf(text, sizeof text, "%2.2f", double(v));
  }
  text[kTextBytes - 1] = '\0';
  drawText(canvas, text);
}

void ValueDisplay::setFontIndex(int32_t index) {
  if (index != fontIndex) {
    setNeedsRedraw(true);
  }
  fontIndex = index;
}

void ValueDisplay::storeColor(Color& field, Color color) {
  // Alpha does not show: stored, but not a reason to draw again.
  if (color.rgb() != field.rgb()) {
    setNeedsRedraw(true);
  }
  field = color;
}

void ValueDisplay::setTextColor(Color color) { storeColor(textColor, color); }

void ValueDisplay::setFillColor(Color color) { storeColor(fillColor, color); }

void ValueDisplay::setBorderColor(Color color) { storeColor(borderColor, color); }

void ValueDisplay::setShadowColor(Color color) { storeColor(shadowColor, color); }

void ValueDisplay::setAlignment(int32_t newAlignment) {
  if (newAlignment != alignment) {
    setNeedsRedraw(true);
  }
  alignment = newAlignment;
}

void ValueDisplay::setBackgroundOffset(const Point& offset) { backgroundOffset = offset; }

void ValueDisplay::setFormatterWithData(ValueFormatterWithData function, void* data) {
  formatterWithData = function;
  formatterData = data;
}

void ValueDisplay::setFormatter(ValueFormatter function) { formatter = function; }

void ValueDisplay::setStyle(int32_t newStyle) {
  if (newStyle != style) {
    style = newStyle;
    setNeedsRedraw(true);
  }
}

void ValueDisplay::setFontStyle(int32_t newFontStyle) {
  if (newFontStyle != fontStyle) {
    setNeedsRedraw(true);
  }
  fontStyle = newFontStyle;
}

void ValueDisplay::setTextTransparent(bool transparentText) { textTransparent = transparentText; }

void ValueDisplay::drawText(Canvas* canvas, const char* text) {
  setNeedsRedraw(false);
  if ((style & styleNoDraw) != 0 || canvas == nullptr) {
    return;
  }
  const bool inset = (style & styleInset) != 0;
  const bool edged = inset || (style & styleOutset) != 0;
  const int32_t l = size.left;
  const int32_t t = size.top;
  const int32_t r = size.right;
  const int32_t b = size.bottom;
  if (background != nullptr) {
    if (transparent) {
      background->drawTransparent(canvas, size, backgroundOffset);
    } else {
      background->draw(canvas, size, backgroundOffset);
    }
  } else if (!transparent) {
    canvas->setFillColor(fillColor);
    canvas->fillRect(size);
    if (!edged) {
      canvas->setLineColor(borderColor);
      canvas->frameRect(size);
    }
  }
  if (edged) {
    // Sunken: light below and right; raised: light above and left. Inset wins over outset.
    canvas->setLineColor(inset ? fillColor : borderColor);
    canvas->moveTo(Point{l, b});
    canvas->lineTo(Point{l, t});
    canvas->lineTo(Point{r + 1, t});
    canvas->setLineColor(inset ? borderColor : fillColor);
    canvas->moveTo(Point{r, t + 1});
    canvas->lineTo(Point{r, b});
    canvas->lineTo(Point{l, b});
  }
  if ((style & styleNoText) != 0) {
    return;
  }
  canvas->setFont(fontIndex, 0, fontStyle);
  if ((style & styleShadowText) != 0) {
    canvas->setTextColor(shadowColor);
    canvas->drawTextLine(text, Rect{l + 1, t + 1, r + 1, b + 1}, !textTransparent, alignment);
  }
  canvas->setTextColor(textColor);
  canvas->drawTextLine(text, size, !textTransparent, alignment);
}

// ---- TextEntry ------------------------------------------------------------------------------

TextEntry::TextEntry(const Rect& bounds, ValueListener* valueListener, int32_t controlTag,
                     const char* initialText, Bitmap* backgroundBitmap, int32_t entryStyle)
    : ValueDisplay(bounds, backgroundBitmap, entryStyle),
      editBrush(nullptr),
      editWindow(nullptr),
      editFont(nullptr),
      closing(false),
      text_{},
      clickPending(false),
      lastClickTime(0),
      doubleClickInterval(std::max(backend::doubleClickTime(), kMinDoubleClickMs)),
      textFormatter(nullptr),
      textFormatterWithData(nullptr) {
  listener = valueListener;
  tag = controlTag;
  if (initialText != nullptr) {
    copyText(text_, initialText);
  }
}

TextEntry::~TextEntry() {
  // Forget the box first: the focus loss its destruction causes must not commit from here.
  WindowHandle box = editWindow;
  editWindow = nullptr;
  if (ownerFrame != nullptr && ownerFrame->getFocusView() == this) {
    ownerFrame->setFocusView(nullptr);
  }
  if (box != nullptr) {
    backend::destroyEditBox(box);
  }
  freeBoxObjects();
}

void TextEntry::draw(Canvas* canvas) {
  char shown[kTextBytes] = "";
  if (textFormatterWithData != nullptr) {
    textFormatterWithData(text_, shown, formatterData);
  } else if (textFormatter != nullptr) {
    textFormatter(text_, shown);
  } else {
    snprintf(shown, sizeof shown, "%s", text_);
  }
  shown[kTextBytes - 1] = '\0';
  drawText(canvas, shown);
}

void TextEntry::onMouseDown(Canvas* canvas, Point&) {
  if (!acceptsMouse() || (canvas->pressState() & kMouseLeft) == 0) {
    return;
  }
  // The box lives in the frame's window: outside a frame there is nowhere to open it.
  if (ownerFrame == nullptr || ownerFrame->getFocusView() == this) {
    return;
  }
  if ((style & styleDoubleClickEdit) != 0 && !isDoubleClick()) {
    return;
  }
  ownerFrame->setFocusView(this);
  gainFocus(canvas);
}

bool TextEntry::isDoubleClick() {
  // Without an owner there is no clock, and so no double click. The tick count wraps
  // after 49.7 days: the difference is taken modulo 2^32.
  if (ownerFrame == nullptr || ownerFrame->getEditor() == nullptr) {
    return false;
  }
  const uint32_t now = ownerFrame->tickCount();
  if (clickPending && now - lastClickTime < doubleClickInterval) {
    clickPending = false;
    return true;
  }
  clickPending = true;
  lastClickTime = now;
  return false;
}

void TextEntry::gainFocus(Canvas* canvas) {
  if (ownerFrame == nullptr || editWindow != nullptr) {
    return;
  }
  Rect box = size;
  if (canvas != nullptr) {
    box = Rect{box.left + canvas->offset.x, box.top + canvas->offset.y,
               box.right + canvas->offset.x, box.bottom + canvas->offset.y};
  }
  // The canvas's rule for fonts outside the table: font 0. Only face and size apply.
  const int32_t index = fontIndex >= 0 && fontIndex < kFontCount ? fontIndex : 0;
  FontRequest font{};
  font.fontId = index;
  font.height = kFontSizes[index];
  font.weight = 400;
  font.face = kFontFaces[index];
  editBrush = nullptr;
  const backend::EditBox opened = backend::openEditBox(ownerFrame->getWindow(), box, text_,
                                                       alignment, font, this, commitFromBox);
  editWindow = opened.window;
  editFont = opened.font;
  if (editWindow == nullptr) {
    // No box (a frame without a window): do not keep a focus that nothing can give back.
    freeBoxObjects();
    if (ownerFrame->getFocusView() == this) {
      ownerFrame->setFocusView(nullptr);
    }
  }
}

void TextEntry::commitFromBox(void* owner) { static_cast<TextEntry*>(owner)->loseFocus(nullptr); }

void TextEntry::loseFocus(Canvas* canvas) {
  // Closing causes calls of its own (the frame's focus change, the box's focus loss as it is
  // destroyed); they find the entry closing and return. A focus the frame moved to another
  // view (or to none) closes the box as well: it would otherwise stay open with nothing to
  // close it.
  if (editWindow == nullptr || ownerFrame == nullptr || closing) {
    return;
  }
  closing = true;
  Frame* frame = ownerFrame;
  if (frame->getFocusView() == this) {
    frame->setFocusView(nullptr);
  }
  char before[kTextBytes];
  memcpy(before, text_, sizeof before);
  backend::editBoxText(editWindow, text_, 255);
  // Destroying the box takes the focus from it, which comes back here and returns above.
  backend::destroyEditBox(editWindow);
  freeBoxObjects();

  DeviceContext dc = nullptr;
  Canvas* temporary = nullptr;
  if (canvas == nullptr) {
    dc = backend::windowDeviceContext(frame->getWindow());
    temporary = new Canvas(frame, dc, frame->getWindow());
    if (container != nullptr) {
      temporary->offset = Point{container->getSize().left, container->getSize().top};
    }
    canvas = temporary;
  }
  if (strcmp(before, text_) != 0) {
    setNeedsRedraw(true);
    notify(canvas);
  }
  if (temporary != nullptr) {
    delete temporary;
    if (dc != nullptr) {
      backend::releaseWindowDeviceContext(frame->getWindow(), dc);
    }
  }
  editWindow = nullptr;
  closing = false;
  View* told = container != nullptr ? container : frame;
  told->onMessage(this, "LooseFocus");
}

void TextEntry::freeBoxObjects() {
  backend::destroyFont(editFont);
  editFont = nullptr;
  backend::destroyBrush(editBrush);
  editBrush = nullptr;
}

void TextEntry::setText(const char* newText) {
  if (newText == nullptr || strncmp(newText, text_, kTextBytes - 1) == 0) {
    return;
  }
  copyText(text_, newText);
  setNeedsRedraw(true);
}

void TextEntry::getText(char* out) const {
  if (out != nullptr) {
    memcpy(out, text_, kTextBytes);
  }
}

void TextEntry::setTextFormatterWithData(TextFormatterWithData function, void* data) {
  textFormatterWithData = function;
  formatterData = data;
}

void TextEntry::setTextFormatter(TextFormatter function) { textFormatter = function; }
