#pragma once
// Fixed-position forms whose pixel layout was drawn for a small dialog font.
class QWidget;

// Scales the form and its children's geometry by the least factor (never below 1) at which
// every check box and date fits its caption or date, and every field its text line, in the
// form's current font; labels then grow to their text away from the side they align to. A
// larger desktop font thus grows the form instead of clipping its texts. The size is fixed.
void FitFixedFormToFont(QWidget& form);
