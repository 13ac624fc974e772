#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>
#include <optional>

#include "app_export.h"
#include "widgets/screen_state.h"

// The chosen store's own pages, prospectus and help entries, and its e-mail newsletter.
class TALVOR_APP_API PagesScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    // False until the pages have come; a failed call leaves it so.
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    // {slug, title} per page, titles translated.
    Q_PROPERTY(QVariantList pages READ pages NOTIFY changed)
    Q_PROPERTY(bool hasProspectus READ hasProspectus NOTIFY changed)
    // {title, summary, steps} per help entry, translated.
    Q_PROPERTY(QVariantList help READ help NOTIFY changed)
    // The newsletter's e-mail input; starts as the account's e-mail.
    Q_PROPERTY(QString email MEMBER m_email NOTIFY emailChanged)

public:
    explicit PagesScreenState(QObject *parent = nullptr);

    bool loaded() const { return m_data.has_value(); }
    QVariantList pages() const;
    bool hasProspectus() const;
    QVariantList help() const;

    Q_INVOKABLE void load();
    Q_INVOKABLE void openPage(int index) const;
    Q_INVOKABLE void openProspectus() const;
    Q_INVOKABLE void subscribe();

    QCoro::Task<> doLoad(QString slug);
    QCoro::Task<> doSubscribe(QString email, QString slug);

signals:
    void emailChanged();

private:
    QString prospectus() const;

    std::optional<QJsonObject> m_data;
    QString m_email;
};

// One store page, its HTML turned into plain text.
class TALVOR_APP_API PageScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString pageSlug MEMBER m_slug NOTIFY pageChanged)
    Q_PROPERTY(QString pageTitle MEMBER m_title NOTIFY pageChanged)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    explicit PageScreenState(QObject *parent = nullptr);

    // The page's text without its markup: line breaks, list bullets and paragraph gaps kept,
    // tags dropped, four entities decoded and nothing else (so "&lt;" stays as written).
    static QString plain(const QString &html);

    QString title() const;
    bool loading() const { return !m_text && !m_failed; }
    bool failed() const { return m_failed; }
    QString text() const { return m_text.value_or(QString()); }

    Q_INVOKABLE void load();

    QCoro::Task<> doLoad(QString slug, QString store);

signals:
    void pageChanged();

private:
    QString m_slug;
    QString m_title;
    std::optional<QString> m_text;
    bool m_failed = false;
};
