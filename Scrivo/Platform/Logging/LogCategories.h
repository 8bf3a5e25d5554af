#pragma once

#include <QLoggingCategory>

// Unified-log categories, named com.halvern.scrivo.<Category>, enabled from info level.
Q_DECLARE_LOGGING_CATEGORY(lcVisionWork)
Q_DECLARE_LOGGING_CATEGORY(lcTextRecognition)
Q_DECLARE_LOGGING_CATEGORY(lcTableRecognition)
Q_DECLARE_LOGGING_CATEGORY(lcDefaults)
Q_DECLARE_LOGGING_CATEGORY(lcCapture)
Q_DECLARE_LOGGING_CATEGORY(lcStore)
Q_DECLARE_LOGGING_CATEGORY(lcHotKeys)
Q_DECLARE_LOGGING_CATEGORY(lcPasteboard)
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcSound)
Q_DECLARE_LOGGING_CATEGORY(lcTranslation)
Q_DECLARE_LOGGING_CATEGORY(lcUpdates)
