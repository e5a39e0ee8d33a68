#pragma once

#include <QPushButton>
#include <QStyle>

namespace chirpomat::gui {

// The width a push button needs for its whole caption in its font and style.
// A button's own size hint will not do: some styles give it a least width
// wider than the original form's buttons, and others one short of a caption
// that ends in an ellipsis.
inline int captionWidth(const QPushButton& button) {
    return button.fontMetrics().horizontalAdvance(button.text()) +
           2 * button.style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button);
}

}  // namespace chirpomat::gui
