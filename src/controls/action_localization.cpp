/*
 * Fills actions with caption, hint, shortcut and picture looked up under their object names, and
 * converts shortcuts between a packed key code and Qt's key sequences. The public entry points all
 * end in one routine and differ in which image lists they pass and in whether an empty shortcut
 * text clears the shortcut. Pictures are loaded once per file name and then shared by index. That
 * index has to mean the same picture in the small and the large list, so both grow together.
 */
#include "controls/action_localization.h"

#include "foundation/localization.h"
#include "foundation/named_image_loading.h"

#include <QAction>
#include <QFileInfo>

namespace qv {

namespace {

// Virtual key codes of the keys with a Qt counterpart other than letters and digits.
struct TKeyPair {
    quint8 vk;
    Qt::Key key;
};
// Searched from the top in both directions, so the first match wins where a Qt key occurs twice:
// 189 becomes Key_Minus, but Key_Minus goes back to 109.
constexpr TKeyPair kActionKeyPairs[] = {
    {8, Qt::Key_Backspace}, {9, Qt::Key_Tab},      {13, Qt::Key_Return},  {27, Qt::Key_Escape},
    {32, Qt::Key_Space},    {33, Qt::Key_PageUp},  {34, Qt::Key_PageDown}, {35, Qt::Key_End},
    {36, Qt::Key_Home},     {37, Qt::Key_Left},    {38, Qt::Key_Up},       {39, Qt::Key_Right},
    {40, Qt::Key_Down},     {45, Qt::Key_Insert},  {46, Qt::Key_Delete},   {107, Qt::Key_Plus},
    {109, Qt::Key_Minus},   {187, Qt::Key_Equal},  {188, Qt::Key_Comma},   {189, Qt::Key_Minus},
    {190, Qt::Key_Period},  {191, Qt::Key_Slash},
};

// Letters and digits have the same value in both systems, and the function keys run in sequence:
// 0x74 gives Key_F1 + 4, which is F5. Zero means the key has no counterpart.
int QtKeyOf(quint8 vk) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return vk;
    if (vk >= 0x70 && vk <= 0x87) return Qt::Key_F1 + (vk - 0x70);
    for (const TKeyPair& p : kActionKeyPairs)
        if (p.vk == vk) return p.key;
    return 0;
}

quint8 VkOf(int key) {
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return quint8(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return quint8(0x70 + (key - Qt::Key_F1));
    for (const TKeyPair& p : kActionKeyPairs)
        if (p.key == key) return p.vk;
    return 0;
}

// "open.png" becomes "open_L.png"; a name without a dot just gets "_L" at its end.
QString LargeImageName(const QString& file) {
    const int dot = file.lastIndexOf(u'.');
    if (dot < 0) return file + QStringLiteral("_L");
    return file.left(dot) + QStringLiteral("_L") + file.mid(dot);
}

} // namespace

// The low byte holds the key and the modifier flags lie outside it. An unknown key gives an empty
// sequence, even when modifiers are set.
QKeySequence ShortCutToKeySequence(TShortCut shortcut) {
    const int key = QtKeyOf(quint8(shortcut & 0xFF));
    if (key == 0) return {};
    int mods = 0;
    if (shortcut & scShift) mods |= Qt::SHIFT;
    if (shortcut & scCtrl) mods |= Qt::CTRL;
    if (shortcut & scAlt) mods |= Qt::ALT;
    return QKeySequence(key | mods);
}

// Only the first key combination of a sequence is converted. A key without a virtual code gives 0,
// with its modifiers dropped too.
TShortCut KeySequenceToShortCut(const QKeySequence& sequence) {
    if (sequence.isEmpty()) return 0;
    const QKeyCombination combo = sequence[0];
    const quint8 vk = VkOf(combo.key());
    if (vk == 0) return 0;
    TShortCut result = vk;
    const Qt::KeyboardModifiers mods = combo.keyboardModifiers();
    if (mods & Qt::ShiftModifier) result |= scShift;
    if (mods & Qt::ControlModifier) result |= scCtrl;
    if (mods & Qt::AltModifier) result |= scAlt;
    return result;
}

namespace {

// Localises one action; small receives its picture, large (when given) the large one at the
// same index. keepShortcut: an empty translation keeps the shortcut instead of removing it.
void LocalizeOneAction(QAction* action, TNamedImageList* small, TNamedImageList* large, bool keepShortcut) {
    // The object name is the lookup key for all the texts, so an unnamed action is left untouched.
    const QString name = action->objectName();
    if (name.isEmpty()) return;
    action->setText(LocalizeString(QStringLiteral("ACTION_CAPTIONS"), name, name));
    const QString hint = LocalizeString(QStringLiteral("ACTION_HINTS"), name, action->statusTip());
    action->setStatusTip(hint);
    // Without a hint the tooltip shows the caption, stripped of its mnemonic marks.
    action->setToolTip(hint.isEmpty() ? QString(action->text()).remove(u'&') : hint);
    const QString keys = LocalizeString(QStringLiteral("ACTION_SHORTCUTS"), name,
                                        ShortCutToText(KeySequenceToShortCut(action->shortcut())));
    // With keepShortcut false, an empty text reaches this call and replaces the shortcut.
    if (!keys.isEmpty() || !keepShortcut) action->setShortcut(ShortCutToKeySequence(TextToShortCut(keys)));
    if (!small) return;
    const QString file = LocalizeString(QStringLiteral("ACTION_IMAGES"), name, QString());
    if (file.isEmpty()) return;
    const QString sub = QStringLiteral("actions");
    // A name already in the list is reused; a picture that cannot be read changes nothing.
    int index = small->GetIndexByName(file);
    if (index < 0) {
        index = LoadNamedImage(*small, file, sub);
        if (index < 0) return;
        if (large) {
            // The small picture is stored under the large name if loading gave another index,
            // because later lookups search the small list and use its index for both.
            const QString largeName = LargeImageName(file);
            // Keep the two lists in step even when no large file can be read.
            if (LoadNamedImageAlt(*large, largeName, file, sub) != index)
                large->AddImage(largeName, small->Image(index));
        }
    }
    QIcon icon;
    icon.addPixmap(small->Pixmap(index));
    // The bounds check leaves the icon with its small picture alone when the large list is
    // shorter.
    if (large && index < large->Count()) icon.addPixmap(large->Pixmap(index));
    action->setIcon(icon);
    action->setProperty("imageIndex", index);
}

} // namespace

void LocalizeAction(QAction* action, TQVActionImages* images) {
    LocalizeOneAction(action, images ? &images->Small : nullptr, images ? &images->Large : nullptr, true);
}

void LocalizeActionListWithImages(TNamedImageList& images, const QList<QAction*>& actions,
                                  TQVActionImages* mainImages) {
    // Compares addresses, not contents: a tool window's private list has its own numbering, which
    // would not fit the main large list.
    TNamedImageList* large = (mainImages && &images == &mainImages->Small) ? &mainImages->Large : nullptr;
    for (QAction* action : actions)
        if (action) LocalizeOneAction(action, &images, large, false);
}

void LocalizeActionList(const QList<QAction*>& actions, TQVActionImages* images) {
    for (QAction* action : actions)
        if (action) LocalizeAction(action, images);
}

} // namespace qv
