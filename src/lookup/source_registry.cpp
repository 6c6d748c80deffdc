/*
 * Maps source names to lookup sources for a library's data module. sourceNames lists what the
 * library offers: the two local catalogues, the remote and extended catalogues when connected, the
 * online services whose addresses are configured, and each Z39.50/SRU target. makeSource turns one
 * name back into a LookupSource, and makeSources does so for a whole list. Service settings and
 * targets are read from the configuration again on every call, so nothing is kept between calls.
 */
#include "source_registry.h"

#include "catalogue_sources.h"
#include "lookup_settings.h"
#include "web_sources.h"
#include "z3950_source.h"

namespace tushu::lookup {

namespace {

using Kind = CatalogueSource::Kind;

} // namespace

QStringList sourceNames(const Tdm &dm)
{
    QStringList names {CatalogueSource::sourceName(Kind::Books), CatalogueSource::sourceName(Kind::PreCatalogue)};
    if (dm.remoteCatalogueDb())
        names << CatalogueSource::sourceName(Kind::Remote);
    if (dm.extendedCatalogue())
        names << CatalogueSource::sourceName(Kind::Extended);
    // loadServices and loadTargets take the configuration through the non-const config(), hence
    // the const_cast on a data module passed as const.
    const OnlineServices services = loadServices(const_cast<Tdm &>(dm).config());
    if (!services.catalogue.isEmpty())
        names << QStringLiteral("nlc");
    if (!services.marcSearch.isEmpty())
        names << QStringLiteral("marcsearch");
    for (const Z3950Target &t : loadTargets(const_cast<Tdm &>(dm).config()))
        names << t.name;
    return names;
}

std::unique_ptr<LookupSource> makeSource(Tdm &dm, const QString &name)
{
    const OnlineServices services = loadServices(dm.config());
    std::unique_ptr<LookupSource> source;
    // The local catalogues need an open dm.db(). "cover" is accepted here but never listed by
    // sourceNames, so it is built only when named.
    if (name == CatalogueSource::sourceName(Kind::Books) && dm.db())
        source = std::make_unique<CatalogueSource>(Kind::Books, dm.db());
    else if (name == CatalogueSource::sourceName(Kind::PreCatalogue) && dm.db())
        source = std::make_unique<CatalogueSource>(Kind::PreCatalogue, dm.db());
    else if (name == CatalogueSource::sourceName(Kind::Remote))
        source = std::make_unique<CatalogueSource>(Kind::Remote, dm.remoteCatalogueDb());
    else if (name == CatalogueSource::sourceName(Kind::Extended))
        source = std::make_unique<CatalogueSource>(Kind::Extended, dm.extendedCatalogue());
    else if (name == QLatin1String("nlc") && !services.catalogue.isEmpty())
        source = std::make_unique<CatalogueWebSource>(services.catalogue);
    else if (name == QLatin1String("marcsearch") && !services.marcSearch.isEmpty())
        source = std::make_unique<MarcSearchSource>(services.marcSearch, services.siteCode);
    else if (name == QLatin1String("cover") && !services.cover.isEmpty())
        source = std::make_unique<CoverSource>(services.cover, dm.library().path(QStringLiteral("bookpic")),
            dm.library().path(QStringLiteral("bookpic/x")));
    // The loop runs over every target, but only a name matching none of the fixed names above and
    // not yet given a source takes one, so the first target of a name wins.
    for (const Z3950Target &t : loadTargets(dm.config())) {
        if (!source && t.name == name)
            source = std::make_unique<Z3950Source>(t);
    }
    // The configured seconds are scaled by 1000, so for example 30 becomes 30000.
    if (source)
        source->setTimeLimit(services.timeoutSeconds * 1000);
    return source;
}

std::vector<std::unique_ptr<LookupSource>> makeSources(Tdm &dm, const QStringList &names)
{
    std::vector<std::unique_ptr<LookupSource>> out;
    // An empty list means every name from sourceNames, so the full lookup chain is built in its
    // order.
    for (const QString &name : names.isEmpty() ? sourceNames(dm) : names) {
        std::unique_ptr<LookupSource> source = makeSource(dm, name);
        // One unknown or unavailable name aborts the whole list; the sources made so far are freed
        // with out.
        if (!source)
            throw Error(QStringLiteral("没有这个查询来源：%1").arg(name));
        out.push_back(std::move(source));
    }
    return out;
}

QStringList backupServiceNames(Tdm &dm)
{
    QStringList names;
    if (!loadServices(dm.config()).marcSearch.isEmpty())
        names << QStringLiteral("marcsearch");
    for (const Z3950Target &t : loadTargets(dm.config()))
        names << t.name;
    return names;
}

} // namespace tushu::lookup
