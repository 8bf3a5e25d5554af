/*
 * Hands out one instance, created on first use and never deleted.
 */
#include "TranslationService.h"

TranslationService &TranslationService::shared()
{
    static TranslationService *const instance = new TranslationService;
    return *instance;
}
