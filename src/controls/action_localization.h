#pragma once

// Localising actions: caption, hint, shortcut and picture come from the language files under
// the action's name ("ACTION_CAPTIONS", "ACTION_HINTS", "ACTION_SHORTCUTS", "ACTION_IMAGES").
// Pictures live in the "actions" image folder; the large (24 px) picture is the same file name
// with "_L" before the extension, the small one standing in when there is no large file.

#include "foundation/named_image_list.h"
#include "foundation/shortcuts.h"

#include <QKeySequence>
#include <QList>

class QAction;

namespace qv {

// The small and large action pictures; an action's two pictures stand at the same index.
struct TQVActionImages {
    TNamedImageList Small{16, 16};
    TNamedImageList Large{24, 24};
};

QKeySequence ShortCutToKeySequence(TShortCut shortcut);
TShortCut KeySequenceToShortCut(const QKeySequence& sequence);

// Localises one named action. images may be null: the picture is then left as it is. A
// missing picture file leaves the picture unchanged.
void LocalizeAction(QAction* action, TQVActionImages* images);
void LocalizeActionList(const QList<QAction*>& actions, TQVActionImages* images);
// For a tool window's own actions: the small pictures go into images (the large ones too only
// when images is mainImages' small list), and an empty shortcut text removes the shortcut.
void LocalizeActionListWithImages(TNamedImageList& images, const QList<QAction*>& actions,
                                  TQVActionImages* mainImages = nullptr);

} // namespace qv
