#pragma once

#include <QString>
#include <exception>

#include "app_export.h"

// A server answer with status 400 or more. Callers read status and message.
class TALVOR_APP_API ApiException : public std::exception
{
public:
    ApiException(int status, QString message) : status(status), message(std::move(message)) {}
    const char *what() const noexcept override { return "ApiException"; }

    int status;
    QString message;
};

// A request that never got an HTTP answer (no connection, refused, reset, TLS, file errors in uploads).
class TALVOR_APP_API NetworkException : public std::exception
{
public:
    explicit NetworkException(QString reason) : reason(std::move(reason)) {}
    const char *what() const noexcept override { return "NetworkException"; }

    QString reason;
};
