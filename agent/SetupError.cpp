#include "SetupError.h"

#include "SetupErrorWording.h"

QString SetupError::messageFor(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SetupError &error) {
        return error.message();
    } catch (...) {
        return SetupError(agentUnavailable).message();
    }
}

QString SetupError::message() const {
    switch (m_case) {
    case invalidCode:
        return QStringLiteral(u"Vérifiez les 8 caractères de votre code de jumelage.");
    case refusedCode:
        return QStringLiteral(
            u"Vesk a refusé le code. Vérifiez-le ou générez un nouveau code dans Vesk.");
    case rateLimited:
        return QStringLiteral(
            u"Trop de tentatives. Attendez environ 15 minutes avant de réessayer.");
    case unreachable:
        return QString::fromUtf16(setupErrorWording.checkConnection);
    case installFailed:
        return QStringLiteral(u"L’agent est jumelé. Réessayez de démarrer le service.");
    case agentUnavailable:
        break;
    }
    return QString::fromUtf16(setupErrorWording.agentUnavailable);
}

const char *SetupError::what() const noexcept {
    switch (m_case) {
    case invalidCode:
        return "invalidCode";
    case refusedCode:
        return "refusedCode";
    case rateLimited:
        return "rateLimited";
    case unreachable:
        return "unreachable";
    case installFailed:
        return "installFailed";
    case agentUnavailable:
        break;
    }
    return "agentUnavailable";
}
