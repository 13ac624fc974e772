/*
 * Lets a shopper choose items, conditions and photos of an order and sends them as one return.
 * doLoad fetches the terms into m_terms, which limit the quantities; m_chosen and m_conditions
 * hold the choices, matched by idKey(). send() checks the input and takes copies of it, and doSend
 * uploads those copies, so the upload can finish after the page has closed. Camera pictures are
 * files this code must delete itself: m_cameraFiles lists them for the destructor, and m_uploading
 * marks those that a running upload still needs.
 */
#include "return_screen.h"

#include "data/json_text.h"
#include "data/money.h"
#include "i18n/i18n.h"
#include "screens/navigator.h"
#include "screens/order_status.h"
#include "screens/orders_screen.h"
#include "screens/photo_picker.h"
#include "widgets/notices.h"
#include "widgets/shop_widgets.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace {

const QString kGood = QStringLiteral("good");

bool isCondition(const QString &value)
{
    return value == u"good" || value == u"opened" || value == u"damaged";
}

// Ids are kept as they came: 12 and "12" are two items, and "12" is not 0.
QString idKey(const QJsonValue &id)
{
    // QJsonDocument takes an array or an object, not a bare value, so the id is wrapped in an
    // array and the two brackets are cut off again: 12 becomes [12] and then 12, while the text
    // "12" keeps its quotes.
    const QByteArray text = QJsonDocument(QJsonArray{id}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

bool looksLikePicture(const QUrl &url)
{
    // A URL that is not a local file gives an empty path and so no suffix, which rejects it.
    const QString suffix = QFileInfo(url.toLocalFile()).suffix().toLower();
    return suffix == u"jpg" || suffix == u"jpeg" || suffix == u"png" || suffix == u"webp";
}

// Kept out of the coroutine: g++ 12 cannot build braced initialisers inside one.
QList<QPair<QString, QString>> formFields(const QString &reason, const QString &lines)
{
    return {{QStringLiteral("reason"), reason}, {QStringLiteral("lines"), lines}};
}

QList<QPair<QString, UploadFile>> photoParts(const QList<UploadFile> &photos)
{
    QList<QPair<QString, UploadFile>> parts;
    for (const UploadFile &photo : photos)
        parts.append({QStringLiteral("photos"), photo});
    return parts;
}

QStringList cameraPictures(const QList<UploadFile> &photos)
{
    QStringList out;
    for (const UploadFile &photo : photos)
        if (isCameraPicture(photo.path))
            out.append(photo.path);
    return out;
}

void removeFiles(const QStringList &paths)
{
    for (const QString &path : paths)
        QFile::remove(path);
}

// Uses 1024 × 1024 bytes per megabyte, with one decimal: 1572864 bytes give 1.5.
QString megabytes(qint64 bytes) { return QString::number(double(bytes) / (1024 * 1024), 'f', 1); }

} // namespace

QString jsonLines(const QList<ReturnLine> &lines)
{
    // QJsonObject sorts its keys; the form wants them in this order, so the text is written by hand.
    QStringList objects;
    // idKey() also writes the condition, which adds its quotes: item 12, quantity 2, good gives
    // {"item_id":12,"qty":2,"condition":"good"}.
    for (const ReturnLine &line : lines)
        objects.append(QStringLiteral("{\"item_id\":%1,\"qty\":%2,\"condition\":%3}")
                           .arg(idKey(line.itemId))
                           .arg(line.qty)
                           .arg(idKey(line.condition)));
    return u'[' + objects.join(u',') + u']';
}

ReturnScreenState::ReturnScreenState(QObject *parent) : ScreenState(parent) {}

ReturnScreenState::~ReturnScreenState()
{
    // The camera's pictures were taken for this return only; those an upload still reads are
    // removed by that upload when it ends.
    for (const QString &path : std::as_const(m_cameraFiles))
        if (!m_uploading.contains(path))
            QFile::remove(path);
}

void ReturnScreenState::setNumber(const QString &number)
{
    if (number == m_number)
        return;
    m_number = number;
    emit numberChanged();
}

QObject *ReturnScreenState::orderPage() const { return m_orderPage.data(); }

void ReturnScreenState::setOrderPage(QObject *page)
{
    // An object of another type becomes null here, and doSend then has no page to notify.
    m_orderPage = qobject_cast<OrderScreenState *>(page);
    emit changed();
}

QString ReturnScreenState::error() const { return m_error ? t(*m_error) : QString(); }

// Compares with the JSON value true, so a number 1 or the text "true" does not count as eligible.
bool ReturnScreenState::eligible() const { return m_terms && m_terms->value(u"eligible") == QJsonValue(true); }

QString ReturnScreenState::why() const
{
    const QString why = m_terms ? jsonText(m_terms->value(u"why")) : QString();
    return t(why.isEmpty() ? QStringLiteral("This order cannot be returned.") : why);
}

QString ReturnScreenState::until() const
{
    const QString date = m_terms ? when(m_terms->value(u"until")) : QString();
    return date.isEmpty() ? QString() : t(QStringLiteral("You can return until")) + u' ' + date;
}

int ReturnScreenState::chosen(const QJsonValue &itemId) const
{
    const QString key = idKey(itemId);
    for (const auto &[id, qty] : m_chosen)
        if (idKey(id) == key)
            return qty;
    return 0;
}

// An item that the terms do not list, or terms not loaded yet, gives 0, so more() cannot add it.
double ReturnScreenState::most(const QJsonValue &itemId) const
{
    const QString key = idKey(itemId);
    if (m_terms)
        for (const QJsonValue &value : m_terms->value(u"items").toArray())
            if (idKey(value.toObject().value(u"item_id")) == key)
                return toD(value.toObject().value(u"qty"));
    return 0;
}

QString ReturnScreenState::condition(const QJsonValue &itemId) const
{
    // An item without a condition set by the shopper counts as good.
    return m_conditions.value(idKey(itemId), kGood);
}

QVariantList ReturnScreenState::items() const
{
    QVariantList out;
    if (!m_terms)
        return out;
    for (const QJsonValue &value : m_terms->value(u"items").toArray()) {
        const QJsonObject item = value.toObject();
        const QJsonValue id = item.value(u"item_id");
        const int qty = chosen(id);
        const double max = toD(item.value(u"qty"));
        // The flags follow from the chosen quantity and the maximum: at 0 of 3 only canMore is
        // true, at 1 both are, at 3 only canLess.
        out.append(QVariantMap{{QStringLiteral("id"), id.toVariant()},
                               {QStringLiteral("name"), jsonText(item.value(u"name"))},
                               {QStringLiteral("chosen"), qty},
                               {QStringLiteral("counter"), QString::number(qty) + QStringLiteral(" / ") + qtyText(max)},
                               {QStringLiteral("canLess"), qty >= 1},
                               {QStringLiteral("canMore"), qty < max},
                               {QStringLiteral("condition"), condition(id)}});
    }
    return out;
}

int ReturnScreenState::itemCount() const
{
    return m_terms ? int(m_terms->value(u"items").toArray().size()) : 0;
}

void ReturnScreenState::setReason(const QString &reason)
{
    if (reason == m_reason)
        return;
    m_reason = reason;
    emit changed();
}

QVariantList ReturnScreenState::photos() const
{
    QVariantList out;
    for (qsizetype i = 0; i < m_photos.size(); ++i)
        out.append(QVariantMap{{QStringLiteral("name"), m_photos.at(i).name},
                               {QStringLiteral("source"), QUrl::fromLocalFile(m_photos.at(i).path)},
                               {QStringLiteral("label"), t(QStringLiteral("Photo")) + u' ' + QString::number(i + 1)}});
    return out;
}

bool ReturnScreenState::canSend() const
{
    // lines() drops zero quantities, so items counted back down to 0 do not make a return
    // sendable.
    return !busy() && !m_reason.trimmed().isEmpty() && !lines().isEmpty();
}

QString ReturnScreenState::progressText() const
{
    if (!busy())
        return {};
    const QString sending = t(QStringLiteral("Sending the return"));
    // Until the first progress report the total is -1, and only the plain text is shown.
    if (m_total <= 0)
        return sending;
    return sending + QStringLiteral(": ") + megabytes(m_sent) + QStringLiteral(" / ") + megabytes(m_total) + u' '
           + t(QStringLiteral("MB"));
}

bool ReturnScreenState::fits(const UploadFile &photo)
{
    // The size is read from disk on each call, and a file exactly at the limit passes.
    if (QFileInfo(photo.path).size() <= kMaxPhotoBytes)
        return true;
    snack(QStringLiteral("Each photo can be at most 10 MB."));
    return false;
}

void ReturnScreenState::setProgress(qint64 sent, qint64 total)
{
    if (sent == m_sent && total == m_total)
        return;
    m_sent = sent;
    m_total = total;
    emit changed();
}

QList<ReturnLine> ReturnScreenState::lines() const
{
    QList<ReturnLine> out;
    for (const auto &[id, qty] : m_chosen)
        if (qty > 0)
            out.append({id, qty, condition(id)});
    return out;
}

void ReturnScreenState::load() { doLoad(m_number); }

void ReturnScreenState::less(const QJsonValue &itemId)
{
    const QString key = idKey(itemId);
    for (auto &[id, qty] : m_chosen)
        if (idKey(id) == key && qty >= 1) {
            // An entry counted down to 0 stays in the list; lines() leaves it out.
            --qty;
            emit changed();
        }
}

void ReturnScreenState::more(const QJsonValue &itemId)
{
    // With 3 returnable and 3 chosen this returns at once; an item chosen for the first time is
    // appended below with 1.
    if (chosen(itemId) >= most(itemId))
        return;
    const QString key = idKey(itemId);
    for (auto &[id, qty] : m_chosen)
        if (idKey(id) == key) {
            ++qty;
            emit changed();
            return;
        }
    m_chosen.append({itemId, 1});
    emit changed();
}

void ReturnScreenState::setCondition(const QJsonValue &itemId, const QString &condition)
{
    if (!isCondition(condition) || this->condition(itemId) == condition)
        return;
    // Kept apart from the quantity, so a condition can be chosen first and survives counting down
    // to 0.
    m_conditions.insert(idKey(itemId), condition);
    emit changed();
}

void ReturnScreenState::addPhoto(bool fromCamera)
{
    // One picker at a time; a second click while its dialog is open does nothing.
    if (m_picking || !canAddPhoto())
        return;
    doAddPhoto(fromCamera);
}

void ReturnScreenState::addDropped(const QList<QUrl> &urls)
{
    bool added = false;
    for (const QUrl &url : urls) {
        // Asked again for each file, because the list grows in this loop: the drop fills the free
        // places and the rest is left out.
        if (!canAddPhoto())
            break;
        if (!looksLikePicture(url))
            continue;
        if (const std::optional<UploadFile> file = pictureFile(url); file && fits(*file)) {
            m_photos.append(*file);
            added = true;
        }
    }
    if (added)
        emit changed();
}

void ReturnScreenState::removePhoto(int index)
{
    if (index < 0 || index >= m_photos.size())
        return;
    // Takes the photo off the list but leaves its file; a camera picture stays in m_cameraFiles
    // and is deleted with the page.
    m_photos.removeAt(index);
    emit changed();
}

void ReturnScreenState::send()
{
    if (!canSend())
        return;
    // A photo may have grown since it was added; none goes out when one is over the limit.
    for (const UploadFile &photo : std::as_const(m_photos))
        if (!fits(photo))
            return;
    // Encoding keeps the number a single path segment: A/12 becomes A%2F12.
    const QString path = QStringLiteral("/api/v1/shop/orders/") + QString::fromLatin1(QUrl::toPercentEncoding(m_number))
                         + QStringLiteral("/return");
    m_sent = 0;
    m_total = -1;
    // Marked before the upload starts, so that closing the page at a later moment does not delete
    // a file still being read.
    m_uploading = cameraPictures(m_photos);
    // The form is frozen here: later changes on the page do not reach the request under way.
    act(QStringLiteral("send"), [this, path, reason = m_reason.trimmed(), form = jsonLines(lines()), photos = m_photos,
                                 page = m_orderPage] { return doSend(path, reason, form, photos, page); });
}

// The number is compared after the wait, so an answer for an order no longer shown changes
// nothing; a failure keeps the terms loaded before.
QCoro::Task<> ReturnScreenState::doLoad(QString number)
{
    QPointer<ReturnScreenState> self(this);
    const QString path = QStringLiteral("/api/v1/shop/orders/") + QString::fromLatin1(QUrl::toPercentEncoding(number))
                         + QStringLiteral("/return");
    try {
        const QJsonObject reply = co_await Api::instance()->get(path);
        if (!self || number != m_number)
            co_return;
        m_terms = reply;
        m_error.reset();
    } catch (...) {
        if (!self || number != m_number)
            co_return;
        m_error = failureMessage(std::current_exception());
    }
    emit changed();
}

QCoro::Task<> ReturnScreenState::doAddPhoto(bool fromCamera)
{
    QPointer<ReturnScreenState> self(this);
    // Cleared as soon as the picker answers, before the early returns below; left set, it would
    // block further photos.
    m_picking = true;
    const std::optional<UploadFile> file = co_await pickReturnPhoto(fromCamera);
    const bool taken = file && isCameraPicture(file->path);
    // The page closed while the picker was open: no list holds this picture yet, so it is deleted
    // here.
    if (!self) {
        if (taken)
            QFile::remove(file->path);
        co_return;
    }
    m_picking = false;
    if (!file)
        co_return;
    // Photos may have been dropped meanwhile: the limit still holds.
    if (!canAddPhoto() || !fits(*file)) {
        if (taken)
            QFile::remove(file->path);
        co_return;
    }
    if (taken)
        m_cameraFiles.append(file->path);
    m_photos.append(*file);
    emit changed();
}

QCoro::Task<> ReturnScreenState::doSend(QString path, QString reason, QString lines, QList<UploadFile> photos,
                                        QPointer<OrderScreenState> page)
{
    QPointer<ReturnScreenState> self(this);
    const QStringList taken = cameraPictures(photos);
    // Captures the guarded pointer and not this, since reports may still come after the page has
    // closed.
    const auto progress = [self](qint64 sent, qint64 total) {
        if (self)
            self->setProgress(sent, total);
    };
    // The outcome is shown wherever the shopper is by now: leaving this page does not undo a return.
    try {
        const QJsonObject reply =
            co_await Api::instance()->upload(path, formFields(reason, lines), photoParts(photos), progress);
        const QString asked = t(QStringLiteral("Return asked for")) + QStringLiteral(": ") + jsonText(reply.value(u"return_no"));
        snack(asked);
        removeFiles(taken);
        // The order page, wherever it is in the stack, stops offering a return for what was sent.
        if (page)
            page->returnSent();
        if (self)
            Navigator::instance()->pop();
    } catch (...) {
        snack(failureMessage(std::current_exception()));
        // Kept for another try while the page is open; otherwise nobody will send them.
        if (!self)
            removeFiles(taken);
    }
    // Checked again, as pop() may have closed this page.
    if (!self)
        co_return;
    // Hands the pictures back to the destructor: after a failure they are still on disk for
    // another try and are deleted when the page closes.
    m_uploading.clear();
    setProgress(0, -1);
}
