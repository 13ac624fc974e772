#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <optional>

#include "api/api.h"
#include "app_export.h"
#include "widgets/screen_state.h"

class OrderScreenState;

// One line of a return: how many of an order item go back, and in what state.
struct ReturnLine
{
    QJsonValue itemId; // as the terms gave it: a number, or a text such as "12"
    int qty = 0;
    QString condition; // "good", "opened" or "damaged"
};

// The "lines" form field: [{"item_id":12,"qty":1,"condition":"good"},...] in that key order, no spaces;
// each item id goes back in the form it came in.
TALVOR_APP_API QString jsonLines(const QList<ReturnLine> &lines);

// Asking the store to take back items of one order: how many of each, their state, a reason and up
// to four photos, sent as one form. Closes its page once the return is asked for.
class TALVOR_APP_API ReturnScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString number READ number WRITE setNumber NOTIFY numberChanged)
    // The order page that opened this one; it loads again after a return was sent.
    Q_PROPERTY(QObject *orderPage READ orderPage WRITE setOrderPage NOTIFY changed)
    Q_PROPERTY(bool hasTerms READ hasTerms NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool eligible READ eligible NOTIFY changed)
    Q_PROPERTY(QString why READ why NOTIFY changed)
    Q_PROPERTY(QString until READ until NOTIFY changed)
    // One map an item: id, name, chosen, counter ("1 / 2"), canLess, canMore, condition.
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY changed)
    Q_PROPERTY(QString reason READ reason WRITE setReason NOTIFY changed)
    // One map a photo: name, source (file URL for the thumbnail), label ("Photo 1").
    Q_PROPERTY(QVariantList photos READ photos NOTIFY changed)
    Q_PROPERTY(int photoCount READ photoCount NOTIFY changed)
    Q_PROPERTY(bool canAddPhoto READ canAddPhoto NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    // While sending: bytes of the form sent so far and in all (-1 until known), and both as text.
    Q_PROPERTY(qint64 sentBytes READ sentBytes NOTIFY changed)
    Q_PROPERTY(qint64 totalBytes READ totalBytes NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)

public:
    static constexpr int kMaxPhotos = 4;
    // The server's limit, so a larger photo is refused here before 40 MB go out for nothing.
    static constexpr qint64 kMaxPhotoBytes = 10 * 1024 * 1024;

    explicit ReturnScreenState(QObject *parent = nullptr);
    ~ReturnScreenState() override;

    QString number() const { return m_number; }
    void setNumber(const QString &number);
    QObject *orderPage() const;
    void setOrderPage(QObject *page);
    bool hasTerms() const { return m_terms.has_value(); }
    QString error() const;
    bool eligible() const;
    QString why() const;
    QString until() const;
    QVariantList items() const;
    int itemCount() const;
    QString reason() const { return m_reason; }
    void setReason(const QString &reason);
    QVariantList photos() const;
    int photoCount() const { return int(m_photos.size()); }
    bool canAddPhoto() const { return m_photos.size() < kMaxPhotos; }
    bool busy() const { return isRunning(QStringLiteral("send")); }
    bool canSend() const;
    qint64 sentBytes() const { return m_sent; }
    qint64 totalBytes() const { return m_total; }
    QString progressText() const;

    Q_INVOKABLE void load();
    // Items are named by their "item_id" as the terms gave it.
    Q_INVOKABLE void less(const QJsonValue &itemId);
    Q_INVOKABLE void more(const QJsonValue &itemId);
    Q_INVOKABLE void setCondition(const QJsonValue &itemId, const QString &condition);
    Q_INVOKABLE void addPhoto(bool fromCamera);
    // Picture files dropped on the screen; the ones past the fourth photo are left out.
    Q_INVOKABLE void addDropped(const QList<QUrl> &urls);
    Q_INVOKABLE void removePhoto(int index);
    Q_INVOKABLE void send();

    // What `send` would send as lines now.
    QList<ReturnLine> lines() const;
    const QList<UploadFile> &photoFiles() const { return m_photos; }

signals:
    void numberChanged();

private:
    int chosen(const QJsonValue &itemId) const;
    double most(const QJsonValue &itemId) const;
    QString condition(const QJsonValue &itemId) const;
    QCoro::Task<> doLoad(QString number);
    QCoro::Task<> doAddPhoto(bool fromCamera);
    QCoro::Task<> doSend(QString path, QString reason, QString lines, QList<UploadFile> photos,
                         QPointer<OrderScreenState> page);
    // False, with the server's own notice, for a photo over the size limit.
    static bool fits(const UploadFile &photo);
    void setProgress(qint64 sent, qint64 total);

    QString m_number;
    QPointer<OrderScreenState> m_orderPage;
    std::optional<QJsonObject> m_terms;
    std::optional<QString> m_error; // untranslated
    QList<QPair<QJsonValue, int>> m_chosen; // in the order items were first changed
    QHash<QString, QString> m_conditions;   // by idKey
    QString m_reason;
    QList<UploadFile> m_photos;
    bool m_picking = false;
    // Pictures the camera took for this screen; they go once sent or when the screen closes.
    QStringList m_cameraFiles;
    // The camera pictures an upload under way is reading; that upload removes them when it ends.
    QStringList m_uploading;
    qint64 m_sent = 0;
    qint64 m_total = -1;
};
