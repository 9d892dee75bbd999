-- KORVA_FIS: companies of the group.

-- A company (plant or branch): legal data, federal inspection number (SIF)
-- and the logo printed in report headers (a BMP image).
CREATE TABLE EMPRESA (
    CODIGO_EMPRESA      NUMBER(8,0)    NOT NULL PRIMARY KEY,
    RAZAO_SOCIAL        VARCHAR2(100)  NOT NULL,
    NOME_FANTASIA       VARCHAR2(60),
    CNPJ                VARCHAR2(18),
    INSCRICAO_ESTADUAL  VARCHAR2(20),
    ENDERECO            VARCHAR2(100),
    CIDADE              VARCHAR2(60),
    UF                  VARCHAR2(2),
    SIF                 VARCHAR2(20),
    LOGOTIPO            BLOB
);

-- @indexes
