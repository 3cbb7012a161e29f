#pragma once

#include <QTranslator>

namespace vexelto {

// Answers Qt's translator hook (QCoreApplication::translate) from our
// catalogues, which is how the support library's texts get translated:
// context "BuiltIn" asks the built-in domain list, context "dialogs" (or any
// other of our domains) asks that domain. Other contexts belong to Qt's own
// classes and get a null answer, so Qt's own translations speak for them.
class CatalogueTranslator : public QTranslator {
    Q_OBJECT
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return false; }
};

// The translation of a built-in text: "default" first, then the domains added
// with AddResourceStringDomain, in order; the first result that differs from
// the text wins. A null QString when none does.
QString BuiltInTranslation(const QString& text);

// True for a domain that a lookup would ask: "default", "dialogs", or one
// added with AddResourceStringDomain.
bool IsKnownDomain(const QString& domain);

} // namespace vexelto
