#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QPair>
#include <QRect>
#include <QString>
#include <QStringList>

// Puts what the engine read in a cell together as a reader would, checked
// against the ink: the spaces where the ink has a word space (the engine both
// drops spaces between short tokens, "3 KB", and adds them after punctuation,
// "photo. jpeg"), a glyph read twice read once ("G65" for "G5"), the case of
// letters whose shape is the same in both cases (c, o, s, v, w, x, z, k) from
// their height, digits where a token is a number, and the case and digits
// that the rest of its column shows for a code.
class TableCellText
{
public:
    // One character as the engine read it.
    struct Symbol {
        QString text;
        // In image pixels; the engine places characters only roughly.
        QRect box;
        // Which of the engine's words it belongs to, counted along the line.
        int word = 0;
        float confidence = 0;
        // What else the engine took it for, with its confidence.
        QList<QPair<QString, float>> alternatives;
    };
    // A blob of ink, a glyph or part of one.
    struct Glyph {
        QRect box;
        // The top of its ink in its right part, where a K's arm reaches up and a k's does not.
        int rightTop = 0;
    };
    // One line of text in a cell: what the engine read there and the ink it read.
    struct Line {
        QList<Symbol> symbols;   // left to right
        // Runs of glyphs that no word space separates, and the glyphs.
        QList<QRect> inkWords;
        QList<Glyph> glyphs;
        // The image the boxes lie in, grey with the ink at 0 and the page at
        // 255, where it is at hand: the shape of an accent is read from it.
        QImage ink;
    };
    // The ink of a glyph with a pixel of its fringe about it, as darkness
    // (0 the page about it, 255 full ink), where its top row stands against
    // the line's baseline (its bottom row, negative above it), and where it
    // lies in the image.
    struct Shape {
        QImage ink;
        int top = 0;
        QRect box;
    };
    // The heights of lower-case letters and of capitals above the baseline,
    // and the room a figure one has on each side beyond its ink, in pixels:
    // figures are drawn as wide as each other, so that they line up in
    // columns, and a one stands in the middle of its room.
    struct Heights {
        double xHeight = 0;
        double capitalHeight = 0;
        double roomOfOne = 0;
        // How wide each character's glyph usually is, and how wide at its
        // narrower (the lower quartile), where the table shows it twice or more.
        QMap<QString, double> widths = {};
        QMap<QString, double> narrowWidths = {};
        // How high letters with an ascender (b, d, h, k) stand, where the
        // table shows enough of them; in many fonts higher than capitals.
        double ascenderHeight = 0;
        // How high capital letters alone and figures stand, likewise.
        double letterHeight = 0;
        double figureHeight = 0;
        // How much ink the dot of an i holds, in fully dark pixels, where known.
        double dotMass = 0;
        // A few glyphs of each character the engine was sure of, where the ink is at hand.
        QMap<QString, QList<Shape>> shapes = {};
    };

    // How high lower-case letters and capitals stand in the lines of a table,
    // from the letters whose case the engine cannot mistake.
    static Heights heights(const QList<Line> &lines);
    // The same from the lines of one row, each height the table's (fallback)
    // where the row shows too few letters to measure it.
    static Heights heights(const QList<Line> &lines, const Heights &fallback);
    // The narrowest blank in pixels that is a word space in a table's lines.
    // Letters of a proportional font stand less than a quarter of the font
    // size apart and its words more; a monospaced font puts every glyph on
    // one pitch, so narrow letters leave blanks of up to two fifths of it
    // inside words, and its spaces are a whole pitch wide.
    static int wordSpace(const QList<Line> &lines, const Heights &heights);

    // A text with, for each of its characters, what else it may be: the
    // characters the engine itself weighed for it, and the other case where
    // the glyph's height leans that way.
    struct Reading {
        QString text;
        // One entry per character of text, each the characters it may be instead.
        QStringList doubts;
        // The same reading with line's words joined by a space.
        void append(const Reading &other, QChar separator);
    };

    // The line's text: a glyph the engine read as two characters read once,
    // letters of the same shape in both cases in the case their height shows,
    // and a space wherever the ink shows a blank of at least spaceGap pixels.
    // heights are those of the line's own row of the table where it shows them.
    static Reading reading(Line line, const Heights &heights, int spaceGap);
    static QString text(const Line &line, const Heights &heights, int spaceGap);

    // Letters the engine takes for digits' look-alikes (l, I, O) turned back
    // into digits in a token that is otherwise a number: "le-3" is "1e-3".
    static QString withNumbers(const QString &text);
    // The same on a reading: a character changed keeps what it was read as among its doubts.
    static void withNumbers(Reading &reading);

    // columns[c][r]: the reading of row r in column c. Where most cells of a
    // column have one shape (say a capital and digits, "C19"), a cell of the
    // same shape but for case or a look-alike ("c19", "Ell") takes it, but
    // only where the cell's own doubts allow each changed character: real
    // columns mix "10" with "IO" and "Sm" with "SM".
    static void harmonizeColumns(QList<QList<Reading>> &columns);
};
