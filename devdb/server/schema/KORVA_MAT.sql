-- KORVA_MAT: materials: warehouses, cold chambers and storage addresses.

-- A warehouse of a company.
CREATE TABLE ALMOXARIFADO (
    CODIGO_ALMOXARIFADO  NUMBER(8,0)    NOT NULL PRIMARY KEY,
    CODIGO_EMPRESA       NUMBER(8,0)    NOT NULL,
    DESCRICAO            VARCHAR2(60)   NOT NULL,
    ATIVO                NUMBER(1,0)    DEFAULT 1 NOT NULL
);

-- A cold chamber. TIPO_CAMARA 'C' carcass chamber, 'E' boxed-product
-- storage, 'T' freezing tunnel. CODIGO_CAMARA is what users type,
-- NUMERO_CAMARA the chamber's number inside its plant; CAPACIDADE in
-- carcasses (both sides).
CREATE TABLE CAMARA (
    ID_CAMARA       NUMBER(8,0)    NOT NULL PRIMARY KEY,
    CODIGO_CAMARA   NUMBER(8,0)    NOT NULL,
    NUMERO_CAMARA   NUMBER(8,0)    NOT NULL,
    DESCRICAO       VARCHAR2(60)   NOT NULL,
    TIPO_CAMARA     VARCHAR2(1)    NOT NULL,
    ATIVO           NUMBER(1,0)    DEFAULT 1 NOT NULL,
    CAPACIDADE      NUMBER(6,0)
);

-- A storage address (a rail in a chamber, a dock) of a warehouse.
-- ID_CAMARA is null for addresses outside chambers.
CREATE TABLE ENDERECO_ALMOXARIFADO (
    ID_ENDERECO_ALMOXARIFADO  NUMBER(8,0)    NOT NULL PRIMARY KEY,
    CODIGO_ALMOXARIFADO       NUMBER(8,0)    NOT NULL,
    ID_CAMARA                 NUMBER(8,0),
    DESCRICAO                 VARCHAR2(60)   NOT NULL,
    ATIVO                     NUMBER(1,0)    DEFAULT 1 NOT NULL
);

-- @indexes
CREATE UNIQUE INDEX CAMARA_CODIGO ON CAMARA (CODIGO_CAMARA);
CREATE INDEX ENDERECO_ALMOXARIFADO_CAMARA ON ENDERECO_ALMOXARIFADO (ID_CAMARA);
CREATE INDEX ENDERECO_ALMOXARIFADO_ALMOX ON ENDERECO_ALMOXARIFADO (CODIGO_ALMOXARIFADO);
CREATE INDEX ALMOXARIFADO_EMPRESA ON ALMOXARIFADO (CODIGO_EMPRESA);
