-- KORVA: database accounts, the application role and company permissions.
-- Passwords are never stored: only a salted, iterated SHA-256 digest
-- (hex) of each. The filter-key table CLAUSULA_IN is not kept here: every
-- session creates its own private copy when it starts.

-- A database account. NOME_USUARIO in upper case, as the server keeps
-- unquoted names.
CREATE TABLE USUARIO (
    NOME_USUARIO   VARCHAR2(30)   NOT NULL PRIMARY KEY,
    NOME_COMPLETO  VARCHAR2(60),
    SALT           VARCHAR2(64)   NOT NULL,
    SENHA_HASH     VARCHAR2(64)   NOT NULL,
    ITERACOES      NUMBER(8,0)    NOT NULL
);

-- A password-protected role, enabled by SET ROLE ... IDENTIFIED BY.
CREATE TABLE PAPEL (
    NOME_PAPEL     VARCHAR2(30)   NOT NULL PRIMARY KEY,
    SALT           VARCHAR2(64)   NOT NULL,
    SENHA_HASH     VARCHAR2(64)   NOT NULL,
    ITERACOES      NUMBER(8,0)    NOT NULL
);

-- The companies an account may work for.
CREATE TABLE USUARIO_EMPRESA (
    NOME_USUARIO    VARCHAR2(30)  NOT NULL,
    CODIGO_EMPRESA  NUMBER(8,0)   NOT NULL,
    PRIMARY KEY (NOME_USUARIO, CODIGO_EMPRESA)
);

-- @indexes
