#pragma once

#include "Platform/Vision/RecognizedTable.h"
#include "Platform/Vision/RecognizedWord.h"
#include "Platform/Vision/RulingLineDetector.h"

#include <QList>
#include <QRect>

#include <optional>

// Lays a grid over the words of an image and reads the table from it.
// Rules give the rows and columns where there are any, and a border that is
// missing between two cells merges them; without vertical rules the columns
// come from whitespace that persists down the rows, without horizontal rules
// the rows are the lines of text.
class TableGridBuilder
{
public:
    TableGridBuilder(RulingLineDetector::Lines lines, QList<RecognizedWord> words, int textHeight);

    // Nothing when the image holds no table: no grid of at least two rows and
    // two columns, and no ruled grid with text in it.
    std::optional<RecognizedTable> build() const;

    // Word indices grouped into lines of text, top to bottom, each left to right.
    static QList<QList<int>> groupIntoLines(const QList<RecognizedWord> &words, const QList<int> &indices);

private:
    struct Boundary {
        int position;
        const RulingLine *line;   // the rule drawn here, if any
    };

    std::optional<RecognizedTable> buildRuled() const;
    std::optional<RecognizedTable> buildUnruled() const;
    QRect ruledArea() const;
    QList<int> wordsIn(const QRect &area) const;
    QList<Boundary> textLineSeparators(const QList<int> &indices) const;
    std::optional<RecognizedTable> assemble(const QList<Boundary> &rows, const QList<Boundary> &columns) const;
    int boundaryTolerance() const;

    RulingLineDetector::Lines m_lines;
    QList<RecognizedWord> m_words;
    int m_textHeight;
    int m_wordHeight;
};
