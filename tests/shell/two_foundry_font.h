#pragma once

// A font family that two foundries make, as a computer with fonts from two packages has it:
// a copy of the shipped "Liberation Serif" whose maker is another, added to the program's
// fonts while the object lives. Qt's font database then names the family twice, as
// "Liberation Serif [1ASC]" and "Liberation Serif [QVTS]". And the text dialog's answer that
// picks that family.

#include "views/text_format_form.h"

#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QtEndian>

namespace qv::test {

class TTwoFoundryFont {
public:
    TTwoFoundryFont() {
        QByteArray font;
        for (const char* path : {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
                                 "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"}) {
            QFile file(QString::fromLatin1(path));
            if (file.open(QIODevice::ReadOnly)) {
                font = file.readAll();
                break;
            }
        }
        // The maker is the vendor id of the table "OS/2" (4 bytes at offset 58).
        const int tables = font.size() >= 12 ? qFromBigEndian<quint16>(font.constData() + 4) : 0;
        for (int i = 0; i < tables && 12 + 16 * (i + 1) <= font.size(); ++i) {
            const char* record = font.constData() + 12 + 16 * i;
            const quint32 offset = qFromBigEndian<quint32>(record + 8);
            if (QByteArray(record, 4) == "OS/2" && offset + 62 <= quint32(font.size())) {
                font.replace(int(offset + 58), 4, "QVTS");
                const QString copy = FDir.filePath(QStringLiteral("serif.ttf"));
                QFile out(copy);
                if (out.open(QIODevice::WriteOnly) && out.write(font) == font.size()) {
                    out.close();
                    FId = QFontDatabase::addApplicationFont(copy);
                }
                break;
            }
        }
    }
    ~TTwoFoundryFont() {
        if (FId >= 0) QFontDatabase::removeApplicationFont(FId);
    }
    TTwoFoundryFont(const TTwoFoundryFont&) = delete;
    TTwoFoundryFont& operator=(const TTwoFoundryFont&) = delete;

    // Whether the font database now names the family with its foundries.
    bool Ready() const {
        return FId >= 0 && QFontDatabase::families().contains(QStringLiteral("Liberation Serif [QVTS]"));
    }
    static QString Family() { return QStringLiteral("Liberation Serif"); }

private:
    QTemporaryDir FDir;
    int FId = -1;
};

// Answers the next text dialog (of a room or a card text) once it is up: the names of the
// family that its font list offers go to *offered, the family is picked from the list with the
// keys, as a planner looking for it does, the text typed, OK clicked.
inline void PickFamilyInNextTextDialog(QObject* owner, QStringList* offered, const QString& typed) {
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, [timer, offered, typed] {
        auto* dialog = qobject_cast<TTextFormatForm*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        QComboBox* fonts = dialog->FlatComboBox1;
        for (int i = 0; i < fonts->count(); ++i)
            if (fonts->itemText(i).startsWith(TTwoFoundryFont::Family())) offered->append(fonts->itemText(i));
        if (const int row = fonts->findText(TTwoFoundryFont::Family()); row >= 0) {
            fonts->setFocus();
            while (fonts->currentIndex() < row) QTest::keyClick(fonts, Qt::Key_Down);
            while (fonts->currentIndex() > row) QTest::keyClick(fonts, Qt::Key_Up);
        }
        dialog->RichEdit1->setFocus();
        dialog->RichEdit1->selectAll();
        QTest::keyClicks(dialog->RichEdit1, typed);
        QTest::mouseClick(dialog->OKButton, Qt::LeftButton);
    });
    timer->start(10);
}

} // namespace qv::test
