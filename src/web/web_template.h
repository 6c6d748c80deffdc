#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

namespace tushu::web {

// The pages' templates: HTML with
//   {{name}}                  the value, HTML-escaped (every value is; nothing is inserted raw)
//   {{#name}}…{{/name}}       a section: once for each map of a list, once for a true value or
//                             a non-empty text (the section sees the names of its map and those
//                             around it), never for a false, empty or missing value
//   {{^name}}…{{/name}}       its opposite: once when the value is false, empty or missing
//   {{>name}}                 the template `name` (the site's header, footer)
// A map is a QVariantHash, a list a QVariantList of maps.
QString escapeHtml(const QString &text);

class TemplateSet {
public:
    // Templates are read from folder/NAME.html (a resource folder such as ":/tushu/web").
    explicit TemplateSet(QString folder);
    // Renders a template; a template that is missing or malformed throws Error.
    QString render(const QString &name, const QVariantHash &values) const;
    // The same for a template text of the caller.
    QString renderText(const QString &text, const QVariantHash &values) const;

private:
    QString load(const QString &name) const;
    QString m_folder;
    mutable QHash<QString, QString> m_cache;
};

} // namespace tushu::web
