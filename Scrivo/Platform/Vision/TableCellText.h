#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

// Puts the words the engine read in a cell together as a reader would: the
// spaces where the ink has gaps (the engine both drops spaces between short
// tokens, "3 KB", and adds them after punctuation, "photo. jpeg"), digits
// where a token is a number, and the case and digits that the rest of its
// column shows for a code.
class TableCellText
{
public:
    struct Word {
        QString text;
        QRect box;
    };

    // The words of one line of a cell, left to right, joined. inkWords: the
    // boxes of the cell's ink, each a run of glyphs without a word space.
    // spaceGap: the narrowest gap in pixels that is a word space.
    static QString joined(const QList<Word> &words, const QList<QRect> &inkWords, int spaceGap);

    // Letters the engine takes for digits' look-alikes (l, I, O) turned back
    // into digits in a token that is otherwise a number: "le-3" is "1e-3".
    static QString withNumbers(const QString &text);

    // columns[c][r]: the text of row r in column c. Where most cells of a
    // column have one shape (say a capital and digits, "C19"), a cell of the
    // same shape but for case or a look-alike ("c19", "Ell") takes it.
    static void harmonizeColumns(QList<QStringList> &columns);
};
