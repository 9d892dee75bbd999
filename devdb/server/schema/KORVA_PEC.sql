-- KORVA_PEC: livestock: purchase orders, slaughter lots and records,
-- typings, animal identification, destinations, anomalies, chamber
-- openings and the companies' parameters.
--
-- Tables that reports read by their key alone are kept in key order
-- (WITHOUT ROWID): one search of one b-tree finds a row.

-- Per-company options. DATA_EMISSAO_RELATORIO 1: reports print their
-- emission time; UTILIZA_DESCLASSIFICACAO_BANDA 1: each carcass side is
-- classified and disqualified on its own.
CREATE TABLE PARAMETROS (
    CODIGO_EMPRESA                  NUMBER(8,0)   NOT NULL PRIMARY KEY,
    DATA_EMISSAO_RELATORIO          NUMBER(1,0)   DEFAULT 0,
    UTILIZA_DESCLASSIFICACAO_BANDA  NUMBER(1,0)   DEFAULT 0,
    DIAS_MATURACAO                  NUMBER(3,0)
);

-- A slaughter destination (export market, quota, home market), with the
-- requirements a carcass side must meet to conform to it. A null
-- requirement does not restrict. MATURIDADE_MAXIMA: most permanent incisor
-- teeth; ACABAMENTO_MINIMO/MAXIMO: fat finish range (1 to 5); SEXO 'M' or
-- 'F'; EXIGE_RASTREABILIDADE 1: only identified animals with result 'EX';
-- PH_MAXIMO: highest pH of the quarter; TOLERANCIA_ANOMALIA: the worst
-- anomaly severity accepted (0 none). TIPO_DESTINO 'P' is a product
-- destination, 'I' industrial use, 'G' the rendering plant.
CREATE TABLE DESTINO_ABATE (
    ID_DESTINO_ABATE       NUMBER(8,0)    NOT NULL PRIMARY KEY,
    SIGLA                  VARCHAR2(10)   NOT NULL,
    DESCRICAO              VARCHAR2(60)   NOT NULL,
    PRIORIDADE             NUMBER(4,0)    NOT NULL,
    ATIVO                  NUMBER(1,0)    DEFAULT 1 NOT NULL,
    TIPO_DESTINO           VARCHAR2(1)    NOT NULL,
    MATURIDADE_MAXIMA      NUMBER(2,0),
    ACABAMENTO_MINIMO      NUMBER(1,0),
    ACABAMENTO_MAXIMO      NUMBER(1,0),
    SEXO                   VARCHAR2(1),
    EXIGE_RASTREABILIDADE  NUMBER(1,0)    DEFAULT 0 NOT NULL,
    PH_MAXIMO              NUMBER(4,2),
    TOLERANCIA_ANOMALIA    NUMBER(1,0)    DEFAULT 0 NOT NULL
) WITHOUT ROWID;

-- A cattle purchase order, bought for one company and production line.
CREATE TABLE ORDEM_COMPRA_GADO (
    ID_ORDEM_COMPRA_GADO  NUMBER(10,0)   NOT NULL PRIMARY KEY,
    CODIGO_EMPRESA        NUMBER(8,0)    NOT NULL,
    ID_LINHA_PRODUCAO     NUMBER(8,0)    NOT NULL,
    NUMERO_ORDEM          NUMBER(8,0)    NOT NULL,
    DATA_COMPRA           DATE           NOT NULL,
    PECUARISTA            VARCHAR2(60),
    FAZENDA               VARCHAR2(60),
    MUNICIPIO             VARCHAR2(60),
    UF                    VARCHAR2(2),
    QUANTIDADE_CABECAS    NUMBER(5,0)
) WITHOUT ROWID;

-- A slaughter lot: the animals of one order slaughtered together.
-- SEQUENCIA numbers the lots of a line's slaughter day.
CREATE TABLE LOTE_ABATE (
    ID_LOTE_ABATE         NUMBER(10,0)   NOT NULL PRIMARY KEY,
    ID_ORDEM_COMPRA_GADO  NUMBER(10,0)   NOT NULL,
    SEQUENCIA             NUMBER(5,0)    NOT NULL,
    DATA                  DATE           NOT NULL,
    ID_DESTINO_ABATE      NUMBER(8,0),
    QUANTIDADE_CABECAS    NUMBER(5,0)    NOT NULL,
    CURRAL                VARCHAR2(10)
) WITHOUT ROWID;

-- Animal identification document (the individual traceability number).
CREATE TABLE DIA (
    ID_DIA         NUMBER(10,0)   NOT NULL PRIMARY KEY,
    NUMERO_DIA     VARCHAR2(20)   NOT NULL,
    DATA_EMISSAO   DATE,
    UF_ORIGEM      VARCHAR2(2)
) WITHOUT ROWID;

-- Typing of one carcass side. MATURIDADE: permanent incisor teeth (0, 2,
-- 4, 6, 8); ACABAMENTO: fat finish 1 (absent) to 5 (excessive); GRAXARIA
-- 1: the side went to the rendering plant.
CREATE TABLE TIPIFICACAO_GADO (
    ID_TIPIFICACAO_GADO  NUMBER(10,0)   NOT NULL PRIMARY KEY,
    SEXO                 VARCHAR2(1),
    MATURIDADE           NUMBER(2,0),
    ACABAMENTO           NUMBER(1,0),
    PESO                 NUMBER(12,3),
    GRAXARIA             NUMBER(1,0)    DEFAULT 0,
    DATA_TIPIFICACAO     DATE
) WITHOUT ROWID;

-- Slaughter record of one carcass: its sequence on the line that day, the
-- classification result ('EX' export-eligible, 'MI' home market, 'DS'
-- disqualified), the typings of side A and B, the identification, the
-- storage addresses of side A and B (B null: same as A) and the final
-- destination when it was changed after classification.
CREATE TABLE REGISTRO_ABATE (
    ID_REGISTRO_ABATE           NUMBER(10,0)   NOT NULL PRIMARY KEY,
    CODIGO_EMPRESA              NUMBER(8,0)    NOT NULL,
    ID_LOTE_ABATE               NUMBER(10,0)   NOT NULL,
    SEQUENCIA_ABATE             NUMBER(6,0)    NOT NULL,
    DATA_ABATE                  DATE           NOT NULL,
    DATA_HORA_ABATE             DATE,
    RESULTADO_CLASSIFICACAO     VARCHAR2(2),
    ID_TIPIFICACAO              NUMBER(10,0),
    ID_TIPIFICACAO_B            NUMBER(10,0),
    ID_DIA                      NUMBER(10,0),
    NUMERO_BRINCO               VARCHAR2(20),
    ID_ENDERECO_ALMOXARIFADO    NUMBER(8,0),
    ID_ENDERECO_ALMOXARIFADO_B  NUMBER(8,0),
    PROCEDENCIA_FINAL           NUMBER(8,0),
    PESO_CARCACA                NUMBER(12,3)
);

-- Catalogue of anomalies. GRAVIDADE 1 light, 2 serious, 3 condemning.
CREATE TABLE ANOMALIA (
    ID_ANOMALIA   NUMBER(8,0)    NOT NULL PRIMARY KEY,
    DESCRICAO     VARCHAR2(60)   NOT NULL,
    GRAVIDADE     NUMBER(1,0)    NOT NULL
) WITHOUT ROWID;

-- Anomaly found on a carcass at slaughter; BANDA 'A', 'B' or 'AB' (both
-- sides).
CREATE TABLE HISTORICO_ANOMALIA (
    ID_HISTORICO_ANOMALIA  NUMBER(10,0)   NOT NULL PRIMARY KEY,
    ID_REGISTRO_ABATE      NUMBER(10,0)   NOT NULL,
    BANDA                  VARCHAR2(2)    NOT NULL,
    ID_ANOMALIA            NUMBER(8,0)    NOT NULL,
    DATA_REGISTRO          DATE           NOT NULL,
    OBSERVACAO             VARCHAR2(200)
);

-- A chamber opened for the carcasses of one slaughter date: when it was
-- opened and closed, and whether it holds them for maturation.
CREATE TABLE HISTORICO_ABERTURA_CAMARA (
    ID_HISTORICO_ABERTURA_CAMARA  NUMBER(10,0)   NOT NULL PRIMARY KEY,
    ID_CAMARA                     NUMBER(8,0)    NOT NULL,
    DATA_ABATE                    DATE           NOT NULL,
    DATA_ABERTURA_CAMARA          DATE           NOT NULL,
    DATA_FECHAMENTO_CAMARA        DATE,
    MATURACAO                     NUMBER(1,0)    DEFAULT 0 NOT NULL,
    USUARIO                       VARCHAR2(30)
);

-- @indexes
CREATE INDEX DESTINO_ABATE_SIGLA ON DESTINO_ABATE (SIGLA);
CREATE INDEX ORDEM_COMPRA_GADO_LINHA ON ORDEM_COMPRA_GADO (ID_LINHA_PRODUCAO);
CREATE INDEX LOTE_ABATE_DATA ON LOTE_ABATE (DATA);
CREATE INDEX LOTE_ABATE_ORDEM ON LOTE_ABATE (ID_ORDEM_COMPRA_GADO);
CREATE INDEX REGISTRO_ABATE_DATA ON REGISTRO_ABATE (DATA_ABATE);
CREATE INDEX REGISTRO_ABATE_LOTE ON REGISTRO_ABATE (ID_LOTE_ABATE);
-- A chamber's carcasses of one slaughter day (side A's address).
CREATE INDEX REGISTRO_ABATE_ENDERECO ON REGISTRO_ABATE (ID_ENDERECO_ALMOXARIFADO, DATA_ABATE);
-- The same for side B's own address.
CREATE INDEX REGISTRO_ABATE_ENDERECO_B ON REGISTRO_ABATE (ID_ENDERECO_ALMOXARIFADO_B, DATA_ABATE);
CREATE INDEX HIST_ANOMALIA_REGISTRO_BANDA ON HISTORICO_ANOMALIA (ID_REGISTRO_ABATE, BANDA);
CREATE INDEX HIST_ABERTURA_CAMARA_DATA ON HISTORICO_ABERTURA_CAMARA (ID_CAMARA, DATA_ABATE);
CREATE INDEX HIST_ABERTURA_DATA_ABATE ON HISTORICO_ABERTURA_CAMARA (DATA_ABATE);
