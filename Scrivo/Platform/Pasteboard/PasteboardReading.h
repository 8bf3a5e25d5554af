#pragma once

#include <QString>

#include <optional>

// What one read of the clipboard's plain text found.
struct PasteboardReading {
    enum class Outcome {
        // The owner answered: text holds its plain text, or nothing when it offers none.
        answered,
        // The program that owns the clipboard did not answer in time.
        ownerDidNotAnswer,
        // The clipboard could not be asked at all; problem says why.
        failed,
    };

    Outcome outcome = Outcome::answered;
    std::optional<QString> text;
    // Password managers mark secrets with x-kde-passwordManagerHint = "secret";
    // the text of a marked secret is not read at all.
    bool markedSecret = false;
    QString problem;
};
