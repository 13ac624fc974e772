/*
 * Loads a newly set slug's brand before announcing the change, ignoring repeats.
 */
#include "plate.h"

#include "link/velk_brand.h"

PlateState::PlateState(QObject *parent) : QObject(parent) {}

void PlateState::setSlug(const QString &slug)
{
    if (slug == m_slug)
        return;
    m_slug = slug;
    VelkBrand::load(slug);
    emit slugChanged();
}
